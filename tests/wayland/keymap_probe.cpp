// Says for each character given whether the compositor's keyboard layout has a key for it, as
// the seat's keymap tells every client:   keymap_probe CHARACTER...   prints "ü no" and so on,
// then "layout NAME".
#include "way_in/key_table.h"
#include "way_in/wayland/seat_keymap.h"
#include "way_in/wayland/wayland_session.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::unique_ptr<SeatKeymap> keymap = SeatKeymap::open(WaylandSession::connect());
    if (!keymap || !keymap->known()) {
        std::fprintf(stderr, "keymap_probe: no keymap from the compositor\n");
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const std::u32string text = QString::fromUtf8(argv[i]).toStdU32String();
        std::printf("%s %s\n", argv[i], keymap->has(key_table::ofTyped(text, 0)) ? "yes" : "no");
    }
    std::printf("layout %s\n", qPrintable(keymap->layoutName()));
    return 0;
}
