#!/bin/sh
# Regenerates the compiled-in assets from their sources. Not part of the
# build: run it by hand after changing a source, then commit the results.
#   Icons/Icon.ico                 from sources/icon.svg  (librsvg2-bin, icoutils)
#   Images/Logo_Doravel_4cm.jpg    from sources/logo.svg  (librsvg2-bin, imagemagick)
#   Licences/Qt.txt                Qt's licence statement (as its headers carry it) and the LGPL 2.1 (base-files)
#   Licences/WinDump.txt           tcpdump's licence as Debian's tcpdump package ships it
#   Licences/WinPcap.txt           libpcap's licence as Debian's libpcap packages ship it
# Licence texts are copied unchanged, only given CR LF line ends.
set -eu
cd "$(dirname "$0")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Windows icon: the sizes the shell asks for, from 16 to 256 pixels.
sizes="16 20 24 32 40 48 64 72 96 128"
pngs=""
for size in $sizes; do
    rsvg-convert -w "$size" -h "$size" sources/icon.svg -o "$work/icon-$size.png"
    pngs="$pngs $work/icon-$size.png"
done
rsvg-convert -w 256 -h 256 sources/icon.svg -o "$work/icon-256.png"
# shellcheck disable=SC2086
icotool -c -o Icons/Icon.ico $pngs --raw="$work/icon-256.png"

# Logo: 236 x 64 on white, as a baseline JPEG without metadata.
rsvg-convert -w 236 -h 64 sources/logo.svg -o "$work/logo.png"
convert "$work/logo.png" -background white -flatten -strip -quality 92 Images/Logo_Doravel_4cm.jpg

crlf() {
    sed 's/\r$//; s/$/\r/'
}

qt_headers=$(qmake -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt5)
{
    # The licence block of a Qt header, without its comment frame and markers.
    # shellcheck disable=SC2016 # $QT_END_LICENSE$ is the marker's literal text
    sed -n '/^\*\* Copyright/,/^\*\* \$QT_END_LICENSE\$/p' "$qt_headers/QtCore/qalgorithms.h" |
        grep -v 'QT_BEGIN_LICENSE\|QT_END_LICENSE' | sed 's/^\*\* \{0,1\}//'
    cat /usr/share/common-licenses/LGPL-2.1
} | crlf >Licences/Qt.txt

crlf </usr/share/doc/tcpdump/copyright >Licences/WinDump.txt
crlf </usr/share/doc/libpcap0.8/copyright >Licences/WinPcap.txt
