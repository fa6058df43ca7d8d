#!/bin/sh
# Fails when an #include crosses the folders the wrong way. The arrows run app -> ui -> delivery
# -> way_in's interfaces (serial beside them); only the kit knows the platforms by name.
#   delivery/ includes no platform folder, nor ui/ or app/;
#   way_in/ includes neither delivery/ nor ui/;
#   nothing outside app/ includes app/ (tests aside);
#   outside the platform folders, only way_in/platform_kit.cpp includes them;
#   serial/ stands beside the others: it includes none of them;
#   the decisions are pure: the plan of a code and the record (delivery/code_plan.*, scan.*) know
#   no way in, and the paste end (way_in/paste_end.*) knows no timer, protocol or platform.
set -eu
cd "$(dirname "$0")/.."
platforms='way_in/(x11|wayland|portal|windows|atspi)/'
bad=0
# rule FOLDER PATTERN WHY: a product file under FOLDER that includes a path matching PATTERN.
rule() {
  hits=$(grep -rEn "^#include \"($2)" $1 --include='*.cpp' --include='*.h' 2>/dev/null | grep -Ev "^${4:-^$}" || true)
  if [ -n "$hits" ]; then
    echo "$hits" | sed "s|\$|   <- $3|"
    bad=1
  fi
}
rule delivery "$platforms|ui/|app/" "delivery knows the platforms only through way_in's interfaces"
rule way_in "delivery/|ui/" "way_in serves delivery and does not call it"
rule "ui serial delivery way_in" "app/" "only the entry point's folder includes app/"
rule "app ui serial delivery way_in" "$platforms" "only the kit names the platforms" \
  "(way_in/platform_kit\.cpp|way_in/(x11|wayland|portal|windows|atspi)/)"
rule serial "ui/|delivery/|way_in/|app/" "serial stands beside the other folders"
# pure FILES PATTERN WHY: one of FILES includes (in quotes or brackets) a path matching PATTERN.
pure() {
  hits=$(grep -En "^#include [<\"]($2)" $1 2>/dev/null || true)
  if [ -n "$hits" ]; then
    echo "$hits" | sed "s|\$|   <- $3|"
    bad=1
  fi
}
pure "delivery/code_plan.h delivery/code_plan.cpp delivery/scan.h delivery/scan.cpp" "way_in/|QTimer|QGui" \
  "the plan of a code is a pure function of values"
pure "way_in/paste_end.h way_in/paste_end.cpp" "$platforms|QTimer|QObject|xcb|X11|wayland" \
  "the paste end is fed events; it runs no timer and speaks no protocol"
[ $bad -eq 0 ] && echo "layers: ok"
exit $bad
