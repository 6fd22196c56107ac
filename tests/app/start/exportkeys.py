#!/usr/bin/python3
# Exports the contacts of a fresh data folder through the real windows on the
# desktop it is given (an X server with a window manager and a tray), as a
# user does with the keyboard: F9 (contacts), F7, Alt+X, Alt+A, Alt+O, a file
# name and Return. Once the export's windows have closed, F4 must open the
# calculator: the main window has the keys again without being clicked; Alt+C
# closes it, and the next export follows, in the same run of the program.
# Every second export, the keyboard is given to the window manager's own
# window as Return is pressed, as a window manager does when it finds no
# window to focus while the export's windows close.
# Every wait is on a condition, capped at a minute.
# usage: exportkeys.py PROGRAM FOLDER [exports=N]
import os, signal, subprocess, sys, time
from Xlib import X, XK
from Xlib.ext import xtest
from desk import LIMIT, click, d, program_env, root, wait_for, walk

exe, folder = sys.argv[1:3]
opts = dict(a.split('=', 1) for a in sys.argv[3:])
exports = int(opts.get('exports', 6))
env = program_env(folder)
os.makedirs(folder + '/Documents', exist_ok=True)



def program_windows():
    """(window, name) of every viewable window of the program."""
    acc = []
    walk(root, acc)
    found = []
    for w in acc:
        try:
            cls = w.get_wm_class()
            if cls and cls[0] == 'kestrelon' and w.get_attributes().map_state == X.IsViewable:
                found.append((w, w.get_wm_name() or ''))
        except Exception:
            pass
    return found


def shown(name):
    return any(n.startswith(name) for _, n in program_windows())



def key(name, alt=False):
    code = d.keysym_to_keycode(XK.string_to_keysym(name))
    alt_code = d.keysym_to_keycode(XK.XK_Alt_L)
    if alt:
        xtest.fake_input(d, X.KeyPress, alt_code)
    xtest.fake_input(d, X.KeyPress, code)
    xtest.fake_input(d, X.KeyRelease, code)
    if alt:
        xtest.fake_input(d, X.KeyRelease, alt_code)
    d.sync()
    time.sleep(0.05)


def tray_icon():
    for w, _ in program_windows():
        g = w.get_geometry()
        if 1 < g.width <= 64 and g.height <= 64 and g.y < 30:
            return w
    return None



def has_keys(title):
    """The X server gives the keyboard to the program's window whose title starts with `title`."""
    focus = d.get_input_focus().focus
    fid = getattr(focus, 'id', focus)
    return any(w.id == fid for w, name in program_windows() if name.startswith(title))


def focus_name():
    """Which window has the keys, for a failure's message."""
    focus = d.get_input_focus().focus
    fid = getattr(focus, 'id', focus)
    names = [name for w, name in program_windows() if w.id == fid]
    if names:
        return 'the keys are with %s' % repr(names[0].strip())
    return 'the keys are with window 0x%x, not one of the program\'s shown windows: %s' % (fid, describe(focus))


def describe(w):
    """Class, name and state of a window and of its ancestors, for a failure's message."""
    if isinstance(w, int):
        return {X.PointerRoot: 'the pointer\'s window', X.NONE: 'no window'}.get(w, 'window %d' % w)
    parts = []
    try:
        while w and w.id != root.id:
            cls = w.get_wm_class()
            state = {X.IsViewable: 'shown', X.IsUnmapped: 'unmapped', X.IsUnviewable: 'unviewable'}.get(
                w.get_attributes().map_state, '?')
            parts.append('0x%x %s %r %s' % (w.id, cls[0] if cls else '-', w.get_wm_name() or '', state))
            w = w.query_tree().parent
    except Exception as e:
        parts.append('(%s)' % e.__class__.__name__)
    return ' < '.join(parts) or 'none'


def drop_keyboard():
    """Gives the keyboard to the window manager's own window, as a window
    manager does when it finds no window to focus."""
    check = root.get_full_property(d.intern_atom('_NET_SUPPORTING_WM_CHECK'), X.AnyPropertyType)
    d.set_input_focus(check.value[0], X.RevertToPointerRoot, X.CurrentTime)
    d.sync()


def export_then_f4(n):
    """None when F4 opened the calculator after the export, else what went wrong."""
    target = os.path.join(folder, 'Documents', 'k%d.csv' % n)
    steps = [('F9', False, 'Kestrelon 1.80'), ('F7', False, 'Import / export options'),
             ('x', True, 'Choose Fields for Export'), ('a', True, None), ('o', True, 'Export File')]
    for name, alt, after in steps:
        key(name, alt)
        if after and not wait_for(lambda: shown(after)):
            return 'after %s%s no "%s" window' % ('Alt+' if alt else '', name, after)
    time.sleep(0.3)
    for ch in 'k%d' % n:
        key(ch)
    for name in ('period', 'c', 's', 'v', 'Return'):
        key(name)
    # Every second export, the keyboard goes to no window as the export
    # starts: the program must take it back once its windows have closed.
    if n % 2 == 0:
        drop_keyboard()
    chain = ('Export File', 'Exporting Records', 'Choose Fields', 'Import / export options')
    if not wait_for(lambda: os.path.exists(target) and not any(shown(c) for c in chain)):
        return 'the export did not end'
    # F4 goes where the X server sends the keys: first wait until the window
    # manager has given them back to the main window (a user presses F4 once
    # the main window is in front); Qt must then take them as the main window's.
    if not wait_for(lambda: has_keys('Kestrelon 1.80'), 20):
        return 'the keyboard did not come back to the main window after the export (%s)' % focus_name()
    key('F4')
    if not wait_for(lambda: shown('Calculator'), 20):
        return 'F4 opened no calculator: the main window lost the keys after the export (%s)' % focus_name()
    key('c', True)
    if not wait_for(lambda: not shown('Calculator')):
        return 'Alt+C did not close the calculator'
    return None


failed = 0
with open(folder + '/trace.txt', 'wb') as err:
    p = subprocess.Popen([exe], stdout=subprocess.DEVNULL, stderr=err, env=env)
try:
    # The help window of a first start is closed by its own Escape. A loaded
    # machine may take longer than any short wait to show it, and a help window
    # left open takes the keyboard when the export's windows close.
    if not wait_for(lambda: p.poll() is not None or shown('Kestrelon Help')) or p.poll() is not None:
        print('exportkeys: the help window of a first start did not show')
        sys.exit(1)
    if not wait_for(lambda: has_keys('Kestrelon Help')):
        print('exportkeys: the help window of a first start did not get the keyboard (%s)' % focus_name())
        sys.exit(1)
    key('Escape')
    if not wait_for(lambda: not shown('Kestrelon Help')):
        print('exportkeys: Escape did not close the help window')
        sys.exit(1)
    icon = wait_for(lambda: p.poll() is not None or tray_icon())
    if p.poll() is not None or icon is None:
        print('exportkeys: no tray icon')
        sys.exit(1)
    click(icon)
    if not wait_for(lambda: shown('Kestrelon 1.80')):
        print('exportkeys: the main window was not shown')
        sys.exit(1)
    done = 0
    for n in range(1, exports + 1):
        what = export_then_f4(n)
        print('export %d: %s' % (n, what or 'F4 opened the calculator'), flush=True)
        if what:
            failed = 1
            break
        done += 1
    print('exportkeys: %d of %d exports left the keys with the main window' % (done, exports))
finally:
    if p.poll() is None:
        p.send_signal(signal.SIGTERM)
    try:
        p.wait(LIMIT)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
sys.exit(1 if failed else 0)
