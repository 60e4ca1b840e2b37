# Sourced by the set-up scripts: installs the Debian packages given that are
# not installed yet, through sudo when not root; does nothing when all are.
# Also sets $sudo for the caller's own root-only steps.

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

install_missing_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}
