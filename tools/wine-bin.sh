# Sourced by every script that starts Wine: the one place its binaries are named.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
