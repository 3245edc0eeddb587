# Shared by the scripts: installing what a fresh machine lacks, and a modest number of build jobs.

install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

# JOBS overrides the count, for machines shared with other builds.
build_jobs() {
  [ -n "${JOBS:-}" ] && { echo "$JOBS"; return; }
  local cores
  cores=$(nproc)
  echo $(( cores > 8 ? 8 : cores ))
}
