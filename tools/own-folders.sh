# Sourced by the scripts that make folders at places their caller can choose (the
# demo folder, the Wine prefix, the fuzz build's work folders, the libjpeg-turbo
# build). Such a folder gets a marker file the moment it is made, and only a folder
# holding that marker is ever deleted: a folder of the caller's that happens to sit
# at that place, or a link to one, is refused with a message and left as it is.
# An empty folder counts as free (rmdir, which fails on anything else, removes it).

# own_folder_path DIR
# DIR without trailing slashes, so that a link named "link/" is seen as the link.
own_folder_path() {
  local dir=$1
  while [ "$dir" != / ] && [ "${dir%/}" != "$dir" ]; do dir=${dir%/}; done
  printf '%s\n' "$dir"
}

# own_folder_free DIR MARKER
# Succeeds when DIR may be removed or made: nothing is there, an empty folder, or a
# folder (not a link) holding MARKER. Otherwise says so on stderr and fails.
own_folder_free() {
  local dir marker=$2
  dir=$(own_folder_path "$1")
  if [ ! -e "$dir" ] && [ ! -L "$dir" ]; then return 0; fi
  if [ -d "$dir" ] && [ ! -L "$dir" ]; then
    if [ -f "$dir/$marker" ]; then return 0; fi
    # An unreadable folder lists as empty: only a readable one counts.
    if [ -r "$dir" ] && [ -x "$dir" ] && [ -z "$(ls -A "$dir")" ]; then return 0; fi
  fi
  echo "$(basename "$0"): refusing to delete $dir: this script did not make it (it holds no $marker)." >&2
  echo "  Move it away, or name another place." >&2
  return 1
}

# own_folder_remove DIR MARKER
# Removes DIR when own_folder_free allows it; fails, touching nothing, otherwise.
own_folder_remove() {
  local dir marker=$2
  dir=$(own_folder_path "$1")
  own_folder_free "$dir" "$marker" || return 1
  if [ ! -e "$dir" ]; then return 0; fi
  if [ -f "$dir/$marker" ]; then
    rm -rf "$dir"
  else
    rmdir "$dir"
  fi
}

# own_folder_fresh DIR MARKER WHAT
# DIR made again, empty but for MARKER, which holds WHAT (a line saying what made
# the folder and when it is deleted). Fails, touching nothing, as own_folder_remove.
own_folder_fresh() {
  own_folder_remove "$1" "$2" || return 1
  mkdir -p "$1" && own_folder_mark "$1" "$2" "$3"
}

# own_folder_mark DIR MARKER WHAT
# Marks a folder the script has just made (mktemp -d, say) as its own.
own_folder_mark() {
  printf '%s\n' "$3" > "$1/$2"
}
