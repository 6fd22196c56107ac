# What the desktop drivers beside this file share: the program's environment
# on a fresh folder, the X connection, and waiting and clicking through XTEST.
import os, select, time
from Xlib import X, display
from Xlib.ext import xtest

LIMIT = 60.0

d = display.Display()
root = d.screen().root


def program_env(folder):
    """The program's environment: every data, setting and runtime folder under `folder`."""
    env = dict(os.environ)
    env.update(XDG_DATA_HOME=folder + '/data', XDG_RUNTIME_DIR=folder + '/run', XDG_CONFIG_HOME=folder + '/config',
               XDG_DATA_DIRS=folder + '/common', HOME=folder, KESTRELON_ALLOW_ANY_DRIVE='1',
               KESTRELON_MESSAGE_LOG=folder + '/messages.log', QT_QPA_PLATFORM='xcb')
    os.makedirs(folder + '/run', mode=0o700, exist_ok=True)
    return env


def walk(w, acc):
    try:
        children = w.query_tree().children
    except Exception:
        return
    for c in children:
        acc.append(c)
        walk(c, acc)


def wait_for(pred, limit=LIMIT):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        r = pred()
        if r:
            return r
        select.select([d.fileno()], [], [], 0.005)
        while d.pending_events():
            d.next_event()
    return None


def place(w):
    """The middle of `w` on the screen."""
    g = w.get_geometry()
    c = root.translate_coords(w, g.width // 2, g.height // 2)
    return c.x, c.y


def settled_place(w, still=0.05, limit=LIMIT):
    """Where `w` is once it has stayed there for `still` seconds. The tray
    places an icon it has just docked more than once: in its first
    milliseconds the icon may move away and back, and a press then goes to the
    tray instead of the program. A person clicks what has come to rest."""
    end = time.monotonic() + limit
    at = place(w)
    since = time.monotonic()
    while time.monotonic() - since < still and time.monotonic() < end:
        time.sleep(0.001)
        now = place(w)
        if now != at:
            at, since = now, time.monotonic()
    return at


def click(w):
    """A left click in the middle of `w`, once it is at rest; where it clicked."""
    x, y = settled_place(w)
    xtest.fake_input(d, X.MotionNotify, x=x, y=y)
    xtest.fake_input(d, X.ButtonPress, 1)
    xtest.fake_input(d, X.ButtonRelease, 1)
    d.sync()
    return x, y
