#!/usr/bin/env bash
# The Debian package on this machine, as root: build it, install it with dpkg,
# look at what it put where, then remove it with a hosts file and a sudoers rule
# in place and check that its sections and its rule went and nothing else.
# Every removal runs in a mount namespace of its own, with a scratch hosts file
# over /etc/hosts and an empty sudoers.d, so the machine's own are never touched
# (other tests use the same paths in namespaces of their own). The package is
# removed again however the test ends. Skips (77) when not root, or when a
# tamsel package is already installed (it is not this test's to remove).
#
# usage: package_test.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing a package needs root"
  exit 77
fi

# Checkouts side by side on one machine take turns: one dpkg database.
exec 9>/tmp/tamsel-package-test.lock
flock 9

# Any state but gone: a package half installed by a failed step counts.
installed() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Status}' tamsel 2>/dev/null || true)
  [ -n "$status" ] && [ "$status" != not-installed ] && [ "$status" != config-files ]
}
not_installed() { ! installed; }
if installed; then
  echo "skipped: a tamsel package is installed on this machine already"
  exit 77
fi

work=$(mktemp -d)
failures=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}

# dpkg refuses at once while another dpkg or apt holds its lock; wait for it.
dpkg_with_lock() {
  local tries=0
  until dpkg "$@" 2>"$work/dpkg.err"; do
    if grep -q "lock" "$work/dpkg.err" && [ $tries -lt 60 ]; then
      tries=$((tries + 1))
      sleep 2
      continue
    fi
    cat "$work/dpkg.err" >&2
    return 1
  done
  cat "$work/dpkg.err" >&2
}

# `dpkg -r tamsel` with the package's removal script confined to scratch files:
# HOSTS bind-mounted over /etc/hosts and SUDOERS_D over /etc/sudoers.d. What
# dpkg itself changes (its database, /usr) is the machine's.
remove_in_namespace() {
  unshare -m --propagation private bash -euo pipefail -c '
    mount --bind "$1" /etc/hosts
    mount --bind "$2" /etc/sudoers.d
    tries=0
    until dpkg -r tamsel 2>"$3"; do
      grep -q lock "$3" && [ $tries -lt 60 ] || { cat "$3" >&2; exit 1; }
      tries=$((tries + 1))
      sleep 2
    done
    cat "$3" >&2
  ' bash "$1" "$2" "$work/dpkg-r.err"
}

cleanup() {
  if installed; then
    echo "removing the package left installed"
    printf '127.0.0.1\tlocalhost\n' >"$work/cleanup-hosts"
    mkdir -p "$work/cleanup-sudoers.d"
    remove_in_namespace "$work/cleanup-hosts" "$work/cleanup-sudoers.d" || true
  fi
  rm -rf "$work" "${userdir:-}"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log") || {
  cat "$work/cpack.log"
  exit 1
}
deb=$(ls "$work"/cpack/tamsel_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Depends

dpkg_with_lock -i "$deb"

data=/usr/share
check "program in bin" test -x /usr/bin/tamsel
check "desktop entry is valid" desktop-file-validate $data/applications/com.tamsel.desktop.desktop
check "AppStream metadata is valid" appstreamcli validate --no-net $data/metainfo/com.tamsel.desktop.metainfo.xml
# polkit's DTD comes with polkitd, which the machine may lack (and which tests
# must not install): then the action is only checked to be well-formed.
policy=$data/polkit-1/actions/com.tamsel.desktop.policy
if [ -f $data/polkit-1/policyconfig-1.dtd ]; then
  check "polkit action is valid" xmllint --noout --dtdvalid $data/polkit-1/policyconfig-1.dtd "$policy"
else
  check "polkit action is well-formed (no polkit DTD here to validate it)" xmllint --noout "$policy"
fi
for size in 16 22 24 32 48 64 128 256 512; do
  icon=$data/icons/hicolor/${size}x${size}/apps/com.tamsel.desktop.png
  check "icon ${size}x${size}" sh -c "file '$icon' | grep -q 'PNG image data, $size x $size, 8-bit/color RGBA'"
done
# The administrator prompts run the program's own helper, which the polkit
# actions name. In a namespace of the test, for a user (nobody) as pkexec would
# name them: the helper writes a bind-mounted /etc/hosts from the user's file,
# and installs a rule that lets that user's sudo run the helper's write and
# nothing else, not even the plain install command.
helper=/usr/libexec/tamsel/tamsel-hosts-write
check "write helper installed" test -x $helper
check "both polkit actions name the helper" sh -c \
  "grep -c '<annotate key=\"org.freedesktop.policykit.exec.path\">$helper</annotate>' '$policy' | grep -qx 2"
userdir=$(mktemp -d /tmp/tamsel-package-user.XXXXXX)
chmod 755 "$userdir"
mkdir -m 700 "$userdir/tamsel"
printf '127.0.0.1\tlocalhost\n0.0.0.0 c.example\n' >"$userdir/tamsel/first"
printf '127.0.0.1\tlocalhost\n0.0.0.0 d.example\n' >"$userdir/tamsel/tamsel_hosts_tmp"
chown -R nobody: "$userdir/tamsel"
printf '127.0.0.1\tlocalhost\n' >"$work/helper-hosts"
mkdir -m 750 "$work/helper-sudoers.d"
check "the helper writes /etc/hosts and its rule allows only the helper's write" \
  unshare -m --propagation private bash -euo pipefail -c '
    mount --bind "$1" /etc/hosts
    mount --bind "$2" /etc/sudoers.d
    helper=$3 temp=$4/tamsel_hosts_tmp
    PKEXEC_UID=$(id -u nobody) "$helper" write-hosts "$4/first"
    cmp "$4/first" /etc/hosts
    PKEXEC_UID=$(id -u nobody) "$helper" install-rule "$temp"
    test "$(stat -c "%a %U" /etc/sudoers.d/tamsel)" = "440 root"
    visudo -c -q -f /etc/sudoers.d/tamsel
    runuser -u nobody -- sudo -n "$helper" write-hosts "$temp" 2>/dev/null
    cmp "$temp" /etc/hosts
    ! runuser -u nobody -- sudo -n /usr/bin/install -m 644 "$temp" /etc/.hosts.tamsel_new 2>/dev/null
  ' bash "$work/helper-hosts" "$work/helper-sudoers.d" "$helper" "$userdir/tamsel"
check "manual page" sh -c "LC_ALL=C man -l $data/man/man1/tamsel.1.gz | grep -q -- --remove-sections"
version=$(tamsel --version)
check "tamsel --version ($version)" test "$version" = "tamsel $(dpkg-deb --field "$deb" Version)"
handler=$(env -u XDG_CURRENT_DESKTOP -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$work" \
  xdg-mime query default x-scheme-handler/tamsel || true)
check "tamsel: links open with the desktop entry ($handler)" test "$handler" = com.tamsel.desktop.desktop

# The removal: user lines with every kind of line end around two sections, the
# program's rule and a rule of someone else.
user_lines=$'127.0.0.1\tlocalhost\r\n# my own line  \r\n10.0.0.2 nas.home\n\n::1 ip6-localhost'
printf '%s' "$user_lines" >"$work/expected"
{
  printf '127.0.0.1\tlocalhost\r\n# my own line  \r\n'
  printf '# === Tamsel Permanent Block -- DO NOT EDIT ===\n0.0.0.0 a.example\n0.0.0.0 www.a.example\n'
  printf '# === End Tamsel Permanent Block ===\n10.0.0.2 nas.home\n\n'
  printf '# === Tamsel Scheduled Block [quick] -- Active Until 2030-01-01T00:00:00Z ===\n'
  printf '0.0.0.0 b.example\n# === End Tamsel Scheduled Block [quick] ===\n::1 ip6-localhost'
} >"$work/hosts"
chmod 644 "$work/hosts"
mkdir -m 750 "$work/sudoers.d"
echo "nobody ALL=(root) NOPASSWD: /bin/true" >"$work/sudoers.d/tamsel"
echo "nobody ALL=(root) NOPASSWD: /bin/false" >"$work/sudoers.d/other"
chmod 440 "$work/sudoers.d/tamsel" "$work/sudoers.d/other"

check "dpkg -r" remove_in_namespace "$work/hosts" "$work/sudoers.d"
check "package removed" not_installed
check "program gone" test ! -e /usr/bin/tamsel
check "only its sudoers rule removed" test "$(ls -A "$work/sudoers.d")" = other
check "sections gone, the user's lines byte for byte" cmp "$work/expected" "$work/hosts"

# lintian's errors and warnings fail the test; its notes are shown.
echo "lintian:"
lintian --tag-display-limit 0 -I "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian.log" || true
check "lintian reports no error or warning" sh -c "! grep -q '^[EW]: ' '$work/lintian.log'"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
