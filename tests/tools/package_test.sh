#!/usr/bin/env bash
# tools/package.sh as a user runs it, into a fresh folder: the zip is named after
# VERSION and holds exactly zorvane.exe (the built one) and readme.txt, the guide in
# Windows-1251 with CRLF line ends that names every option of the settings window.
#   package_test.sh BUILD_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$1
source "$ROOT/tests/tools/check.sh"

out=$(mktemp -d "$BUILD/package-test.XXXXXX")
trap 'rm -rf "$out"' EXIT
ZORVANE_BUILD=$BUILD ZORVANE_DIST=$out "$ROOT/tools/package.sh" >"$out/log" 2>&1 || { cat "$out/log"; fail "package.sh failed"; finish; }

version=$(head -n1 "$ROOT/VERSION")
zip="$out/zorvane-$version-win64.zip"
check "the zip is named after VERSION ($version)" test -f "$zip"
check_eq "nothing else in the output folder" "$(cd "$out" && ls | grep -v '^log$')" "zorvane-$version-win64.zip"

# Read with Python's own zip reader: another implementation than the one that wrote it.
python3 - "$zip" "$BUILD/bin/zorvane.exe" "$ROOT/assets/readme.txt" "$version" <<'PY' || fail "zip contents (above)"
import re, sys, zipfile
zip_path, exe_path, guide_source, version = sys.argv[1:]
errors = []
with zipfile.ZipFile(zip_path) as z:
    if z.testzip() is not None:
        errors.append(f"bad CRC in {z.testzip()}")
    names = sorted(z.namelist())
    if names != ["readme.txt", "zorvane.exe"]:
        errors.append(f"entries {names}, expected exactly readme.txt and zorvane.exe at the top")
    exe = z.read("zorvane.exe") if "zorvane.exe" in names else b""
    guide = z.read("readme.txt") if "readme.txt" in names else b""
if exe != open(exe_path, "rb").read():
    errors.append("zorvane.exe in the zip is not the built one")
if not exe.startswith(b"MZ"):
    errors.append("zorvane.exe is not an executable")

# CRLF everywhere: every LF follows a CR, no CR stands alone, the last line ends too.
if guide.count(b"\n") == 0 or guide.count(b"\r\n") != guide.count(b"\n") or guide.count(b"\r") != guide.count(b"\n"):
    errors.append("readme.txt: not every line ends in CRLF")
if not guide.endswith(b"\r\n"):
    errors.append("readme.txt: the last line has no CRLF")
try:
    text = guide.decode("cp1251")  # strict: 0x98 and other holes fail
except UnicodeDecodeError as e:
    errors.append(f"readme.txt is not Windows-1251: {e}")
    text = ""
try:
    guide.decode("utf-8")
    errors.append("readme.txt is UTF-8, not Windows-1251")
except UnicodeDecodeError:
    pass
expected = open(guide_source, encoding="utf-8").read().replace("@VERSION@", version)
if text.replace("\r\n", "\n") != expected:
    errors.append("readme.txt does not say what assets/readme.txt says")
if "@VERSION@" in text or version not in text:
    errors.append("readme.txt does not name the version")
if len(re.findall("[а-яё]", text)) < 500:
    errors.append("readme.txt is not a Russian guide")
flat = re.sub(r"\s+", " ", text)
for part in ["settings.ini", "zorvane.exe",
             # every option of the settings window, by its caption
             "Сохранять пропорции", "По центру", "Загружать частями (больших картинок)",
             "Как обои рабочего стола", "Восстановить обои после закрытия", "Реальный размер",
             "Интервал обновления (сек)", "Поверх окон", "Загружать с Windows", "Применить",
             # every option of the behaviour window and every item of the tray menu
             "Дополнительно…", "Без повторов", "Горячие клавиши", "Следить за папкой",
             "Не мешать полноэкранным программам", "Все форматы изображений", "Сглаживание",
             "Вернуть все", "Следующая", "Предыдущая", "Пауза", "Открыть папку с картинкой",
             "Не показывать эту картинку", "Настройки", "Выход",
             # and the first start without settings.ini
             "'' is not a valid integer value."]:
    if part not in flat:
        errors.append(f"readme.txt does not mention {part!r}")
for e in errors:
    print("  " + e)
sys.exit(1 if errors else 0)
PY
finish
