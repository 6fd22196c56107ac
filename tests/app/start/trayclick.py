#!/usr/bin/python3
# Starts the real program again and again on the desktop it is given (an X
# server with a window manager and a tray), clicks its tray icon as soon as the
# icon is docked and at rest (desk.settled_place), and waits until the main
# window is shown; then ends the program with SIGTERM and waits for its end, so
# the next start finds the single-copy lock free. Every wait is on a
# condition, capped at a minute.
# usage: trayclick.py PROGRAM FOLDER [starts=N | seconds=S] [log=1]
#   starts=N    exactly N starts (the closing figure)
#   seconds=S   as many starts as begin within S seconds (at least 3)
#   world=DIR   the table files of DIR are the data the program starts on
# Prints one line per start and a summary; stops at the first failed start,
# with exit status 1.
import os, shutil, signal, subprocess, sys, time
from Xlib import X
from desk import LIMIT, click, d, program_env, root, wait_for, walk

exe, folder = sys.argv[1:3]
opts = dict(a.split('=', 1) for a in sys.argv[3:])
starts = int(opts.get('starts', 0))
seconds = float(opts.get('seconds', 0))
if not starts and not seconds:
    starts = 10
env = program_env(folder)
if opts.get('world'):
    data = folder + '/data/Brackenfold/Kestrelon'
    os.makedirs(data, exist_ok=True)
    for f in os.listdir(opts['world']):
        if f != 'messages.log':
            shutil.copy(os.path.join(opts['world'], f), data)
root.change_attributes(event_mask=X.SubstructureNotifyMask)




def program_windows(top):
    acc = [top]
    walk(top, acc)
    found = []
    for w in acc:
        try:
            cls = w.get_wm_class()
            if cls and cls[0] == 'kestrelon':
                found.append((w, w.get_attributes().map_state, w.get_geometry()))
        except Exception:
            pass
    return found


trays = []
everything = []
walk(root, everything)
for w in everything:
    try:
        cls = w.get_wm_class()
        if cls and any('trayer' in c.lower() for c in cls):
            trays.append(w)
    except Exception:
        pass
if not trays:
    print('trayclick: the desktop has no tray')
    sys.exit(2)


def tray_icon():
    for top in trays:
        for w, state, g in program_windows(top):
            if state == X.IsViewable and 1 < g.width <= 64 and g.height <= 64:
                return w
    return None


def main_window():
    """The main window: the program's large viewable top-level window."""
    for top in root.query_tree().children:
        for w, state, g in program_windows(top):
            if state == X.IsViewable and g.width > 500 and g.height > 300:
                return w
    return None




def diagnose(p, n):
    """What a failed start leaves to look at: the program's threads, its
    windows and the screen, printed (and the picture kept in KTEST_KEEP)."""
    print('--- start %d: the program\'s windows' % n, flush=True)
    for w, state, g in program_windows(root):
        try:
            name = w.get_wm_name()
        except Exception:
            name = '?'
        print('  0x%x %r %s %dx%d+%d+%d' % (w.id, name, {X.IsViewable: 'viewable', X.IsUnmapped: 'unmapped'}.get(state, 'unviewable'),
                                           g.width, g.height, g.x, g.y), flush=True)
    keep = os.environ.get('KTEST_KEEP')
    if keep:
        os.makedirs(keep, exist_ok=True)
        subprocess.run(['import', '-window', 'root', '%s/start-%d.png' % (keep, n)], stderr=subprocess.DEVNULL)
        shutil.copy(folder + '/trace-%d.txt' % n, keep)
    if shutil.which('gdb') and p.poll() is None:
        r = subprocess.run(['gdb', '-p', str(p.pid), '-batch', '-nx', '-ex', 'thread apply all bt 30'],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        print('--- start %d: the program\'s threads' % n, flush=True)
        print('\n'.join(l for l in r.stdout.splitlines() if l.startswith(('#', 'Thread'))), flush=True)


failed = 0
done = 0
began = time.monotonic()
while (starts and done < starts) or (not starts and (done < 3 or time.monotonic() - began < seconds)):
    done += 1
    t0 = time.monotonic()
    clicked_at = None
    args = [exe] + (['/LOG'] if opts.get('log') else [])
    with open(folder + '/trace-%d.txt' % done, 'wb') as err:
        p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=err, env=env)
    icon = wait_for(lambda: p.poll() is not None or tray_icon())
    what = None
    if p.poll() is not None:
        what = 'the program ended (status %d) before its tray icon showed' % p.returncode
    elif icon is None:
        what = 'no tray icon within a minute'
    else:
        t_icon = time.monotonic()
        clicked_at = click(icon)
        t_click = time.monotonic()
        shown = wait_for(lambda: p.poll() is not None or main_window())
        t_shown = time.monotonic()
        if p.poll() is not None:
            what = 'the program ended (status %d) after the click' % p.returncode
        elif shown is None:
            what = 'the main window was not shown within a minute of the click'
    if what:
        if clicked_at is not None:
            try:
                g = icon.get_geometry()
                c = root.translate_coords(icon, 0, 0)
                print('--- start %d: clicked at %d,%d; the icon is now %dx%d+%d+%d'
                      % (done, clicked_at[0], clicked_at[1], g.width, g.height, c.x, c.y), flush=True)
            except Exception as e:
                print('--- start %d: the icon is gone (%s)' % (done, e), flush=True)
        diagnose(p, done)
    if p.poll() is None:
        p.send_signal(signal.SIGTERM)
    try:
        rc = p.wait(LIMIT)
    except subprocess.TimeoutExpired:
        p.kill()
        rc = p.wait()
        what = what or 'the program did not end on SIGTERM within a minute'
    if rc != 0 and what is None:
        what = 'the program ended with status %d' % rc
    if what:
        failed += 1
        print('start %d: %s' % (done, what), flush=True)
        # The first failed start is the answer: a fault that shows at every
        # start would otherwise wait its minute again at each one.
        break
    else:
        print('start %d: shown %.0f ms after the click (icon %.0f ms after the start)'
              % (done, 1000 * (t_shown - t_click), 1000 * (t_icon - t0)), flush=True)
print('trayclick: %d of %d starts showed the main window' % (done - failed, done))
sys.exit(1 if failed else 0)
