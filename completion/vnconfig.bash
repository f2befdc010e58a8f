# bash completion for vnconfig: the options, the keywords of the board's
# catalogue after --get and --set, Yes and No after a switch's =, directories
# after -C, and the names a startup file may have. The keywords come from the
# program itself (vnconfig [-C DIR] --list), which only reads.

# The word being completed without its shell quoting, for comparing.
_vnconfig_dequote()
{
    local word=$1
    case $word in
        \"*) word=${word#\"}; word=${word%\"}; word=${word//\\\\/\\}; word=${word//\\\"/\"}; word=${word//\\\$/\$} ;;
        \'*) word=${word#\'}; word=${word%\'} ;;
        *) word=${word//\\/} ;;
    esac
    [[ $word == "~/"* ]] && word=$HOME/${word#"~/"}
    printf '%s' "$word"
}

# Adds a candidate quoted as the word being completed is (inside the quote
# it opened, or with each special character escaped), then what follows it.
# Inside a quote the blank is left to readline, which closes the quote.
_vnconfig_add()
{
    local text=$1 cur=$2 suffix=$3
    case $cur in
        \"*) text=${text//\\/\\\\}; text=${text//\"/\\\"}; text=${text//\$/\\\$}; text=${text//\`/\\\`} ;;
        \'*) text=${text//\'/\'\\\'\'} ;;
        *) printf -v text '%q' "$text" ;;
    esac
    [[ $cur == [\"\']* && $suffix == " " ]] && suffix=
    COMPREPLY+=("$text$suffix")
}

# The board's settings, NAME=VALUE a line, read in its directory.
_vnconfig_list()
{
    local program=$1 directory=$2
    if [[ -n $directory ]]; then
        "$program" -C "$directory" --list 2>/dev/null </dev/null
    else
        "$program" --list 2>/dev/null </dev/null
    fi
}

# Adds the keywords that begin with the word (in any letter case), each
# followed by $4 (a blank, or = for an assignment).
_vnconfig_keywords()
{
    local program=$1 directory=$2 cur=$3 suffix=$4 wanted line name
    wanted=$(_vnconfig_dequote "$cur")
    while IFS= read -r line; do
        name=${line%%=*}
        [[ -n $name && ${name^^} == "${wanted^^}"* ]] || continue
        _vnconfig_add "$name" "$cur" "$suffix"
    done < <(_vnconfig_list "$program" "$directory")
}

# After KEYWORD=: Yes and No for a switch, nothing for a number. typed is the
# whole word, cur the part of it that readline replaces.
_vnconfig_values()
{
    local program=$1 directory=$2 typed=$3 cur=$4 keyword value line name wanted
    keyword=$(_vnconfig_dequote "${typed%=*}")
    wanted=${typed##*=}
    while IFS= read -r line; do
        name=${line%=*}
        [[ ${name^^} == "${keyword^^}" ]] || continue
        [[ ${line##*=} == Yes || ${line##*=} == No ]] || return 0
        for value in Yes No; do
            [[ ${value^^} == "${wanted^^}"* ]] || continue
            value="${typed%=*}=$value"
            COMPREPLY+=("${value:${#typed}-${#cur}} ")
        done
        return 0
    done < <(_vnconfig_list "$program" "$directory")
}

# Adds the names that begin with the word, in the board's directory: a
# directory ends in /; the catalogue, backups and the lock are no startup
# file. With $3 set, directories only.
_vnconfig_files()
{
    local cur=$1 directory=${2:-.} only=$3 name base
    while IFS= read -r name; do
        if [[ $name == */ ]]; then
            _vnconfig_add "${name%/}" "$cur" /
            continue
        fi
        base=${name##*/}
        base=${base,,}
        [[ $base == vnconfig.dat || $base == *.bak || $base == .vnconfig-lock ]] && continue
        _vnconfig_add "$name" "$cur" " "
    done < <(cd -- "$directory" 2>/dev/null || exit
             wanted=$(_vnconfig_dequote "$cur")
             if [[ -n $only ]]; then
                 compgen -d -- "$wanted" | while IFS= read -r name; do printf '%s/\n' "$name"; done
             else
                 compgen -f -- "$wanted" | while IFS= read -r name; do
                     if [[ -d $name ]]; then printf '%s/\n' "$name"; else printf '%s\n' "$name"; fi
                 done
             fi)
}

# Adds the options that begin with the word.
_vnconfig_options()
{
    local cur=$1 option
    shift
    for option in "$@"; do
        [[ $option == "$cur"* ]] || continue
        [[ $option == *= ]] && COMPREPLY+=("$option") || COMPREPLY+=("$option ")
    done
}

_vnconfig()
{
    local program=$1 cur=${COMP_WORDS[COMP_CWORD]} i word glue=0 directory= at=0 quiet=0
    COMPREPLY=()
    # Each candidate carries what follows it: a blank, = or /.
    compopt -o nospace 2>/dev/null
    # The program completed, where it is named by its path.
    [[ $program == */* && -x $program ]] || program=vnconfig

    # The words as the program sees them: bash makes each = a word of its own.
    local -a words=()
    for ((i = 1; i <= COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == = ]] && ((${#words[@]} > 0)); then
            words[-1]+==
            glue=1
        elif ((glue)); then
            words[-1]+=$word
            glue=0
        else
            words+=("$word")
        fi
    done
    [[ $cur == = ]] && cur=
    local typed=${words[-1]} last=$((${#words[@]} - 1))

    # -C DIR or --directory=DIR first: the rest is completed in DIR.
    if [[ ${words[0]} == --directory=* ]]; then
        if ((last == 0)); then
            _vnconfig_files "$cur" . directories
            return 0
        fi
        directory=$(_vnconfig_dequote "${words[0]#--directory=}")
        at=1
    elif [[ ${words[0]} == -C ]] && ((last >= 1)); then
        if ((last == 1)); then
            _vnconfig_files "$cur" . directories
            return 0
        fi
        directory=$(_vnconfig_dequote "${words[1]}")
        at=2
    fi
    # -q just before --set.
    if [[ ${words[at]} == -q || ${words[at]} == --quiet ]] && ((last > at)); then
        if ((last == at + 1)); then
            _vnconfig_options "$cur" --set
            return 0
        fi
        [[ ${words[at + 1]} == --set ]] || return 0
        quiet=1
        ((at++))
    fi

    if ((last == at)); then
        if [[ $typed == -* ]]; then
            if ((at == 0)); then
                _vnconfig_options "$cur" -C --directory= --help -h --version -V --list --get --set --diff -q --quiet
            else
                _vnconfig_options "$cur" --list --get --set --diff -q --quiet
            fi
        else
            _vnconfig_files "$cur" "$directory"
        fi
        return 0
    fi
    local position=$((last - at))
    case ${words[at]} in
        --get)
            if ((position == 1)); then
                _vnconfig_keywords "$program" "$directory" "$cur" " "
            elif ((position == 2)); then
                _vnconfig_files "$cur" "$directory"
            fi
            ;;
        --set)
            if [[ $typed == *=* ]]; then
                _vnconfig_values "$program" "$directory" "$typed" "$cur"
                return 0
            fi
            if ((position == 1 && !quiet)) && [[ $typed == -* ]]; then
                _vnconfig_options "$cur" -q --quiet
            fi
            _vnconfig_keywords "$program" "$directory" "$cur" "="
            _vnconfig_files "$cur" "$directory"
            ;;
        --list)
            ((position == 1)) && _vnconfig_files "$cur" "$directory"
            ;;
        --diff)
            ((position <= 2)) && _vnconfig_files "$cur" "$directory"
            ;;
    esac
    return 0
}
complete -F _vnconfig vnconfig
