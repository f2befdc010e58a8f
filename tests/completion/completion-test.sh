#!/usr/bin/env bash
# The completion called as bash calls it, with COMP_WORDS as bash splits the
# line (each = a word of its own), once sourced alone and once under
# bash-completion. Usage: completion-test.sh PROGRAM_DIR SOURCE_DIR
set -uo pipefail
programs=$(realpath "$1")
completion=$(realpath "$2/completion/vnconfig.bash")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A board: a switch and a number, every name a startup file must not have,
# and a directory of nodes; beside it a plain file.
mkdir -p "$work/top/board/nodes"
printf 'COMPORT,#,Serial port,\r\nMODEMINIT,Y,Send the modem string,\r\nNODE COUNT,#,Nodes,\r\n' \
    >"$work/top/board/Vnconfig.dat"
for name in Startup.bbs NODE2.BBS Startup.bak node2.BAK .vnconfig-lock; do : >"$work/top/board/$name"; done
: >"$work/top/notes.txt"

# Each case: the directory it runs in, the replies sorted and bracketed, the words.
cases=(
    "board|[NODE2.BBS ][Startup.bbs ][nodes/]|vnconfig|"
    "board||vnconfig|.v"
    "board|[Startup.bbs ]|vnconfig|S"
    "board|[No ][Yes ]|vnconfig|--set|MODEMINIT|=|"
    "board|[No ][Yes ]|vnconfig|--set|MODEMINIT|="
    "board|[Yes ]|vnconfig|-q|--set|modeminit|=|y"
    "board|[MODEMINIT=No ][MODEMINIT=Yes ]|vnconfig|--set|MODEMINIT="
    "board||vnconfig|--set|COMPORT|=|"
    "board|[COMPORT=]|vnconfig|--set|-q|COM"
    "board|[--set ]|vnconfig|-q|"
    "board|[--diff ][--directory=]|vnconfig|--d"
    "board|[NODE2.BBS ][Startup.bbs ][nodes/]|vnconfig|--diff|NODE2.BBS|"
    "board||vnconfig|--diff|NODE2.BBS|Startup.bbs|"
    "board|[NODE COUNT]|vnconfig|--get|\"NODE"
    "top|[board/]|vnconfig|-C|"
    "top|[board/]|vnconfig|--directory|=|b"
    "top|[board/nodes/]|vnconfig|-C|board/"
    "top|[COMPORT=]|vnconfig|-C|board|--set|COM"
    "top|[COMPORT=]|vnconfig|--directory|=|board|--set|COM"
    "top|[No ][Yes ]|vnconfig|-C|board|--set|MODEMINIT|=|"
    "top|[NODE2.BBS ]|vnconfig|-C|board|--diff|NO"
    "top|[NODE2.BBS ]|vnconfig|-C|board|NO"
    "top|[--diff ]|vnconfig|-C|board|--di"
)

failed=0
for mode in alone bash-completion; do
    if [ "$mode" = bash-completion ] && [ ! -r /usr/share/bash-completion/bash_completion ]; then
        echo "SKIP: bash-completion is not installed (scripts/install-deps.sh installs it)"
        continue
    fi
    for case in "${cases[@]}"; do
        IFS='|' read -r -a fields <<<"$case|end"
        where=${fields[0]}
        expected=${fields[1]}
        words=("${fields[@]:2}")
        unset 'words[${#words[@]}-1]'  # the end added so that an empty last word is kept
        reply=$(cd "$work/top/${where#top}" && PATH="$programs:$PATH" MODE=$mode bash -c '
            [ "$MODE" = bash-completion ] && source /usr/share/bash-completion/bash_completion
            source "$1"
            shift
            COMP_WORDS=("$@")
            COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            COMP_LINE="${COMP_WORDS[*]}"
            COMP_POINT=${#COMP_LINE}
            _vnconfig vnconfig "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
            printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | while IFS= read -r r; do [ -n "$r" ] && printf "[%s]" "$r"; done' \
            bash "$completion" "${words[@]}")
        if [ "$reply" != "$expected" ]; then
            echo "FAIL ($mode, in $where): $(printf '[%s]' "${words[@]}"): got $reply, expected $expected" >&2
            failed=1
        fi
    done
done
[ "$(cd "$work/top/board" && ls -A | LC_ALL=C sort | tr '\n' ' ')" = ".vnconfig-lock NODE2.BBS Startup.bak Startup.bbs Vnconfig.dat node2.BAK nodes " ] ||
    { echo "FAIL: the completion changed the board's directory" >&2; failed=1; }
exit $failed
