# Sourced by setup.sh (and its test): finds the machine's own apt entry for a
# release's main component and turns it into a source-package entry. Nothing here
# names an archive: the address is always the one the machine already uses.

# deb_src_entry APT_DIR CODENAME
# Prints a deb822 "Types: deb-src" stanza for CODENAME main, made from the first
# enabled binary ("deb") entry for that suite and component in APT_DIR's
# sources.list.d/*.sources (deb822) or sources.list and sources.list.d/*.list (one-line
# form). Its Signed-By is carried over. Returns 1 when there is no such entry.
deb_src_entry() {
  local apt=$1 codename=$2 found
  local sources=() lists=()
  shopt -s nullglob
  sources=("$apt"/sources.list.d/*.sources)
  lists=("$apt"/sources.list "$apt"/sources.list.d/*.list)
  shopt -u nullglob
  local existing=()
  for f in "${lists[@]}"; do [ -f "$f" ] && existing+=("$f"); done
  if [ ${#sources[@]} -gt 0 ]; then
    found=$(awk -v suite="$codename" -f - "${sources[@]}" <<'AWK'
      # One stanza per record; a line that starts with a blank continues its field.
      BEGIN { RS = ""; FS = "\n" }
      function has(list, word,   n, i, parts) {
        n = split(list, parts, /[ \t]+/)
        for (i = 1; i <= n; i++) if (parts[i] == word) return 1
        return 0
      }
      {
        delete field; name = ""
        for (i = 1; i <= NF; i++) {
          line = $i
          if (line ~ /^#/) continue
          if (line ~ /^[ \t]/ && name != "") { field[name] = field[name] "\n" line; continue }
          colon = index(line, ":")
          if (colon == 0) continue
          name = tolower(substr(line, 1, colon - 1))
          value = substr(line, colon + 1); sub(/^[ \t]+/, "", value); sub(/[ \t]+$/, "", value)
          field[name] = value
        }
        if (tolower(field["enabled"]) == "no") next
        if (!has(field["types"], "deb") || !has(field["suites"], suite) || !has(field["components"], "main")) next
        split(field["uris"], uris, /[ \t]+/)
        if (uris[1] == "") next
        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n", uris[1], suite
        if (field["signed-by"] != "") printf "Signed-By: %s\n", field["signed-by"]
        exit
      }
AWK
    )
    if [ -n "$found" ]; then printf '%s\n' "$found"; return 0; fi
  fi
  if [ ${#existing[@]} -gt 0 ]; then
    found=$(awk -v suite="$codename" -f - "${existing[@]}" <<'AWK'
      # deb [option=value ...] URI SUITE COMPONENT...
      {
        sub(/#.*/, "")
        if ($1 != "deb") next
        signed = ""; i = 2
        if ($2 ~ /^\[/) {
          for (; i <= NF; i++) {
            option = $i; gsub(/[\[\]]/, "", option)
            if (option ~ /^signed-by=/) { signed = substr(option, 11) }
            if ($i ~ /\]$/) { i++; break }
          }
        }
        uri = $i; dist = $(i + 1)
        if (dist != suite) next
        main = 0
        for (j = i + 2; j <= NF; j++) if ($j == "main") main = 1
        if (!main) next
        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n", uri, suite
        if (signed != "") printf "Signed-By: %s\n", signed
        exit
      }
AWK
    )
    if [ -n "$found" ]; then printf '%s\n' "$found"; return 0; fi
  fi
  return 1
}

# no_source_entry_message CODENAME
# What setup says when deb_src_entry finds nothing: what is missing and what to add.
no_source_entry_message() {
  local release=${1:-<release>}
  cat <<MESSAGE
setup: apt-get source libjpeg-turbo needs a source entry, and none can be made:
  no enabled "deb" entry for '$release main' was found in /etc/apt/sources.list,
  /etc/apt/sources.list.d/*.list or /etc/apt/sources.list.d/*.sources.
Add your Debian mirror's source entry, for example a file
/etc/apt/sources.list.d/debian-src.sources holding
  Types: deb-src
  URIs: <the address of your Debian mirror>
  Suites: $release
  Components: main
  Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
(or a line "deb-src <mirror address> $release main" in /etc/apt/sources.list),
then run tools/setup.sh again.
MESSAGE
}
