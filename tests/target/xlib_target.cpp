// A target that reads its keys late, as LibreOffice does on a long run: a plain Xlib window that
// takes each key event some milliseconds after the one before and looks its keycode up then,
// with XLookupString, in the map Xlib holds at that moment. Xlib brings that map up to date as it
// reads events off the connection, ahead of the ones still queued, so a key whose binding
// changed after it was sent, and before it was looked up, gives the new character or none. It
// answers _NET_WM_PING when it comes to it, behind the keys before it, as toolkits do.
//   xlib_target FILE LAG-MS   appends each line ended by Return to FILE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    FILE* out = std::fopen(argv[1], "a");
    const useconds_t lag = useconds_t(std::atoi(argv[2])) * 1000;
    Display* d = XOpenDisplay(nullptr);
    if (!out || !d)
        return 2;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 300, 100, 0, 0, 0xffffff);
    XStoreName(d, w, "fyro-xlib-target");
    Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False), ping = XInternAtom(d, "_NET_WM_PING", False);
    XSetWMProtocols(d, w, &ping, 1);
    XSelectInput(d, w, KeyPressMask);
    XMapWindow(d, w);
    std::string line;
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ClientMessage && e.xclient.message_type == protocols &&
            Atom(e.xclient.data.l[0]) == ping) {
            e.xclient.window = DefaultRootWindow(d);
            XSendEvent(d, DefaultRootWindow(d), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
            XFlush(d);
        } else if (e.type == MappingNotify) {
            XRefreshKeyboardMapping(&e.xmapping); // as every toolkit does
        } else if (e.type == KeyPress) {
            usleep(lag);
            KeySym sym = NoSymbol;
            char ignored[16];
            XLookupString(&e.xkey, ignored, sizeof ignored, &sym, nullptr);
            if (sym == XK_Return) {
                std::fprintf(out, "%s\n", line.c_str());
                std::fflush(out);
                line.clear();
            } else {
                char text[8] = {};
                if (xkb_keysym_to_utf8(xkb_keysym_t(sym), text, sizeof text) > 1)
                    line += text;
            }
        }
    }
}
