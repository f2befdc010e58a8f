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
share/bash-completion/completions/vnconfig
share/doc/vnconfig/LICENSE
share/doc/vnconfig/README.md
share/doc/vnconfig/Startup.bbs
share/doc/vnconfig/Vnconfig.dat
share/doc/vnconfig/changelog.gz
share/doc/vnconfig/copyright
share/man/man1/vnconfig.1.gz"

# The README's install command, under a umask that would keep everything private.
prefix="$work/prefix"
(umask 077 && cmake --install "$build" --prefix "$prefix" --strip >/dev/null)
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files differ:
$installed"
modes=$(cd "$prefix" && find . -mindepth 1 \( -type d -a ! -perm 0755 \) -o \( -type f -a ! -name vnconfig -a ! -perm 0644 \) -o \( -path ./bin/vnconfig -a ! -perm 0755 \))
[ -z "$modes" ] || fail "not 0755 (directories, the program) or 0644: $modes"
[ "$(stat -c %a "$prefix")" = 755 ] || fail "the prefix made by the install is $(stat -c %a "$prefix")"
[ "$("$prefix/bin/vnconfig" --version </dev/null)" = "vnconfig 1.3" ] || fail "the installed program's --version"
if readelf -S "$prefix/bin/vnconfig" | grep -qE '\.(symtab|debug_info)'; then fail "bin/vnconfig is not stripped"; fi
cmp "$source/README.md" "$prefix/share/doc/vnconfig/README.md"
cmp "$source/LICENSE" "$prefix/share/doc/vnconfig/LICENSE"
cmp "$source/packaging/copyright" "$prefix/share/doc/vnconfig/copyright"
cmp "$source/examples/Vnconfig.dat" "$prefix/share/doc/vnconfig/Vnconfig.dat"
cmp "$source/examples/Startup.bbs" "$prefix/share/doc/vnconfig/Startup.bbs"
grep -qx "Copyright (c) 2026 the vnconfig authors" "$source/LICENSE" || fail "LICENSE names no copyright holder"

# Compressed as gzip -9n does (no name, no time: the same bytes every time);
# the changelog's top entry is the package's version.
for compressed in share/man/man1/vnconfig.1.gz share/doc/vnconfig/changelog.gz; do
    zcat "$prefix/$compressed" | gzip -9n | cmp - "$prefix/$compressed" || fail "$compressed is not gzip -9n"
done
zcat "$prefix/share/doc/vnconfig/changelog.gz" | cmp - "$source/packaging/changelog"
if command -v dpkg-parsechangelog >/dev/null; then
    [ "$(dpkg-parsechangelog -l "$source/packaging/changelog" -S Version)" = 1.3 ] ||
        fail "the changelog's top entry is not 1.3"
fi

# The man page renders without a single warning, has the usual sections and
# names every option that --help lists.
page="$prefix/share/man/man1/vnconfig.1.gz"
MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err" || fail "man failed"
[ ! -s "$work/man.err" ] || fail "man warns: $(cat "$work/man.err")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -qx "$section" "$work/man.txt" || fail "the man page has no $section section"
done
# SEE ALSO names the documentation directory and the completion of this prefix.
for path in "$prefix/share/doc/vnconfig" "$prefix/share/bash-completion/completions/vnconfig"; do
    zcat "$page" | grep -qxF ".I $path" || fail "the man page does not name $path"
done
"$prefix/bin/vnconfig" --help </dev/null >"$work/help.txt"
options=$(sed -n 's/^  \(--[a-z]*\).*/\1/p' "$work/help.txt")
[ -n "$options" ] || fail "--help lists no options"
for option in $options ESCDELAY PgDn PgUp Home End 80x24; do
    grep -q -- "$option" "$work/man.txt" || fail "the man page does not mention $option"
done

# The completion, called as bash calls it for "vnconfig --set COM" in a
# directory of the example, offers the one keyword as an assignment, read
# through the installed program, and changes nothing there.
mkdir "$work/board"
cp "$source/examples/Vnconfig.dat" "$source/examples/Startup.bbs" "$work/board/"
before=$(cd "$work/board" && ls -la --time-style=+%s.%N && cat ./*)
reply=$(cd "$work/board" && PATH="$prefix/bin:$PATH" bash -c '
    source "$1"
    COMP_WORDS=(vnconfig --set COM) COMP_CWORD=2 COMP_LINE="vnconfig --set COM" COMP_POINT=18
    _vnconfig vnconfig --set COM
    printf "[%s]" "${COMPREPLY[@]}"' bash "$prefix/share/bash-completion/completions/vnconfig")
[ "$reply" = "[COMPORT=]" ] || fail "the completion of --set COM: $reply"
after=$(cd "$work/board" && ls -la --time-style=+%s.%N && cat ./*)
[ "$before" = "$after" ] || fail "the completion changed the directory"

# The Debian package holds the same files under /usr, with the same modes,
# and the program the install made; its Depends are the packages of the
# libraries the program loads, and lintian finds nothing to warn of.
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
    (umask 077 && cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1) ||
        fail "cpack: $(cat "$work/cpack.log")"
    deb=$(find "$work/package" -maxdepth 1 -name 'vnconfig_*.deb')
    [ -n "$deb" ] || fail "cpack made no package"
    packaged=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | LC_ALL=C sort)
    [ "$packaged" = "$expected" ] || fail "packaged files differ:
$packaged"
    modes=$(dpkg-deb -c "$deb" | awk '{print $1, $2, $6}' |
        grep -vE '^(drwxr-xr-x root/root \./.*/|-rwxr-xr-x root/root \./usr/bin/vnconfig|-rw-r--r-- root/root \./usr/share/.*[^/])$' || true)
    [ -z "$modes" ] || fail "packaged with other modes or owners: $modes"
    dpkg-deb -x "$deb" "$work/unpacked"
    cmp "$prefix/bin/vnconfig" "$work/unpacked/usr/bin/vnconfig" || fail "the package ships another program"
    zcat "$work/unpacked/usr/share/man/man1/vnconfig.1.gz" | grep -qF /usr/share/doc/vnconfig ||
        fail "the packaged man page does not name /usr/share/doc/vnconfig"
    [ "$(dpkg-deb -f "$deb" Package Version | tr '\n' ' ')" = "Package: vnconfig Version: 1.3 " ] ||
        fail "package name or version: $(dpkg-deb -f "$deb" Package Version)"

    # Each library in the program's NEEDED, by the package that ships it,
    # is in Depends, and Depends names nothing else.
    depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | LC_ALL=C sort -u)
    needed=$(readelf -d "$work/unpacked/usr/bin/vnconfig" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    [ -n "$needed" ] || fail "the packaged program loads no shared library"
    loaded=$(ldd "$work/unpacked/usr/bin/vnconfig")
    providers=$(for library in $needed; do
        path=$(awk -v lib="$library" '$1 == lib && $2 == "=>" {print $3}
            substr($1, length($1) - length(lib)) == "/" lib {print $1}' <<<"$loaded")
        [ -n "$path" ] || fail "ldd does not find $library"
        # /lib is /usr/lib: dpkg knows a library under either name.
        for name in "$path" "/usr${path#/usr}" "${path#/usr}" "$(readlink -f "$path")"; do
            dpkg -S "$name" 2>/dev/null && break
        done | sed 's/[:,].*//'
    done | LC_ALL=C sort -u)
    [ "$providers" = "$depends" ] || fail "Depends ($(echo $depends)) is not what the program loads: $(echo $needed) from $(echo $providers)"
    [[ "$depends" != *libncursesw6* ]] || fail "the package depends on libncursesw6"
    # And the libc6 it asks for has every C library version the program
    # needs, even one that names no symbol (as packed relocations' does).
    libc_min=$(dpkg-deb -f "$deb" Depends | sed -n 's/.*libc6 (>= \([^)]*\)).*/\1/p')
    symbols=$(dpkg-query --control-path "libc6:$(dpkg --print-architecture)" symbols 2>/dev/null || true)
    if [ -n "$libc_min" ] && [ -f "$symbols" ]; then
        for version in $(readelf -V "$work/unpacked/usr/bin/vnconfig" | sed -n 's/.*Name: \(GLIBC_[A-Z_0-9.]*\) .*/\1/p' | sort -u); do
            since=$(awk -v node="$version@$version" '$1 == node {print $2; exit}' "$symbols")
            [ -n "$since" ] || fail "the program needs $version, which libc6 does not list"
            dpkg --compare-versions "$libc_min" ge "$since" ||
                fail "the program needs $version (libc6 $since), more than Depends' libc6 (>= $libc_min)"
        done
    fi

    if command -v lintian >/dev/null; then
        lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>"$work/lintian.err" ||
            fail "lintian: $(cat "$work/lintian.txt" "$work/lintian.err")"
        grep -E '^[EW]: ' "$work/lintian.txt" && fail "lintian reports errors or warnings"
    fi
fi
echo "install tree, man page, completion and package checked"
