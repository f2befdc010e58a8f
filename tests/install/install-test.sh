#!/usr/bin/env bash
# The installed tree, its man page, and the Debian package of the same files.
# Usage: install-test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected="bin/vnconfig
share/doc/vnconfig/README.md
share/doc/vnconfig/Startup.bbs
share/doc/vnconfig/Vnconfig.dat
share/man/man1/vnconfig.1"

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files differ:
$installed"
[ -x "$prefix/bin/vnconfig" ] || fail "bin/vnconfig is not executable"
[ "$("$prefix/bin/vnconfig" --version </dev/null)" = "vnconfig 1.3" ] || fail "the installed program's --version"
cmp "$source/README.md" "$prefix/share/doc/vnconfig/README.md"
cmp "$source/examples/Vnconfig.dat" "$prefix/share/doc/vnconfig/Vnconfig.dat"
cmp "$source/examples/Startup.bbs" "$prefix/share/doc/vnconfig/Startup.bbs"

# The man page renders without a single warning, has the usual sections and
# names every option that --help lists.
page="$prefix/share/man/man1/vnconfig.1"
MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err" || fail "man failed"
[ ! -s "$work/man.err" ] || fail "man warns: $(cat "$work/man.err")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "$section" "$work/man.txt" || fail "the man page has no $section section"
done
"$prefix/bin/vnconfig" --help </dev/null >"$work/help.txt"
options=$(sed -n 's/^  \(--[a-z]*\).*/\1/p' "$work/help.txt")
[ -n "$options" ] || fail "--help lists no options"
for option in $options ESCDELAY PgDn PgUp Home End 80x24; do
    grep -q -- "$option" "$work/man.txt" || fail "the man page does not mention $option"
done

# The Debian package holds the same files under /usr and declares the
# terminal libraries it needs.
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
    cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >/dev/null
    deb=$(find "$work/package" -maxdepth 1 -name 'vnconfig_*.deb')
    [ -n "$deb" ] || fail "cpack made no package"
    packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | LC_ALL=C sort)
    [ "$packaged" = "$expected" ] || fail "packaged files differ:
$packaged"
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libncursesw6 libtinfo6; do
        [[ "$depends" == *"$library"* ]] || fail "the package does not depend on $library: $depends"
    done
    [ "$(dpkg-deb -f "$deb" Package Version | tr '\n' ' ')" = "Package: vnconfig Version: 1.3 " ] ||
        fail "package name or version: $(dpkg-deb -f "$deb" Package Version)"
fi
echo "install tree, man page and package checked"
