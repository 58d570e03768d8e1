#!/usr/bin/env bash
# The source entry setup.sh adds for libjpeg-turbo comes from the machine's own apt
# configuration: deb822 *.sources files and one-line sources.list entries, made up
# here as small apt folders. No script of the repository carries an address itself.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/tests/tools/check.sh"
source "$ROOT/tools/apt-source.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
KEY=/usr/share/keyrings/test-archive-keyring.gpg

# case NAME EXPECTED FILE CONTENT [FILE CONTENT ...]: an apt folder holding the files;
# EXPECTED is the stanza deb_src_entry must print for bookworm, or "none".
case_() {
  local name=$1 expected=$2; shift 2
  local apt="$work/$name"
  mkdir -p "$apt/sources.list.d"
  while [ $# -gt 0 ]; do printf '%s\n' "$2" > "$apt/$1"; shift 2; done
  local got status=0
  got=$(deb_src_entry "$apt" bookworm) || status=$?
  if [ "$expected" = none ]; then
    check_eq "$name: no entry" "$status:$got" "1:"
  else
    check_eq "$name" "$status:$got" "0:$expected"
  fi
}

stanza() {  # URI [SIGNED-BY]
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main' "$1"
  if [ $# -gt 1 ]; then printf '\nSigned-By: %s' "$2"; fi
}

case_ deb822 "$(stanza http://mirror.example/debian "$KEY")" \
  sources.list.d/debian.sources "Types: deb
# a comment inside the stanza
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: $KEY

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main
Signed-By: $KEY"

case_ deb822-disabled-first "$(stanza http://second.example/debian)" \
  sources.list.d/a.sources "Types: deb
URIs: http://first.example/debian
Suites: bookworm
Components: main
Enabled: no" \
  sources.list.d/b.sources "types: deb deb-src
uris: http://second.example/debian http://third.example/debian
suites: bookworm
components: main contrib"

case_ deb822-inline-key "$(stanza http://mirror.example/debian "
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwXIJlgXdm
 -----END PGP PUBLIC KEY BLOCK-----")" \
  sources.list.d/debian.sources "Types: deb
URIs: http://mirror.example/debian
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NdOOHwXIJlgXdm
 -----END PGP PUBLIC KEY BLOCK-----"

case_ deb822-wrong-suite-or-component none \
  sources.list.d/debian.sources "Types: deb
URIs: http://mirror.example/debian
Suites: bookworm-updates trixie
Components: main

Types: deb
URIs: http://mirror.example/debian
Suites: bookworm
Components: contrib non-free"

case_ deb822-source-only none \
  sources.list.d/src.sources "Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm
Components: main"

case_ one-line "$(stanza http://mirror.example/debian "$KEY")" \
  sources.list "# deb http://commented.example/debian bookworm main
deb http://mirror.example/debian-security bookworm-security main
deb [arch=amd64 signed-by=$KEY] http://mirror.example/debian bookworm main contrib # trailing comment"

case_ one-line-spaced-options "$(stanza http://mirror.example/debian "$KEY")" \
  sources.list.d/debian.list "deb [ signed-by=$KEY ] http://mirror.example/debian bookworm main"

case_ one-line-without-options "$(stanza http://mirror.example/debian)" \
  sources.list.d/debian.list "deb http://mirror.example/debian bookworm main"

case_ one-line-none none \
  sources.list "# deb http://mirror.example/debian bookworm main
deb-src http://mirror.example/debian bookworm main
deb http://mirror.example/debian bookworm contrib" \
  sources.list.d/debian.list.disabled "deb http://mirror.example/debian bookworm main"

case_ empty none

# With nothing to build on, the message names what to add, for the machine's release.
message=$(no_source_entry_message bookworm)
for part in "Types: deb-src" "Suites: bookworm" "Components: main" "Signed-By:" "deb-src <mirror address> bookworm main" \
            /etc/apt/sources.list.d/ "run tools/setup.sh again"; do
  check "the message names '$part'" grep -qF -- "$part" <<<"$message"
done

# setup.sh and the helpers it uses carry no archive address of their own.
for script in "$ROOT/tools/setup.sh" "$ROOT/tools/apt-source.sh"; do
  check "no address in $(basename "$script")" bash -c "! grep -nE '[a-z]+://' '$script'"
done
finish
