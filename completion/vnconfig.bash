# bash completion for vnconfig: the options, the keywords of the catalogue in
# the current directory after --get and --set, and file names. The keywords
# come from the program itself (vnconfig --list), which only reads.

# The word being completed without its shell quoting, for comparing.
_vnconfig_dequote()
{
    local word=$1
    case $word in
        \"*) word=${word#\"}; word=${word//\\\\/\\}; word=${word//\\\"/\"}; word=${word//\\\$/\$} ;;
        \'*) word=${word#\'} ;;
        *) word=${word//\\/} ;;
    esac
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

# Adds the keywords that begin with the word (in any letter case), each
# followed by $3 (a blank, or = for an assignment).
_vnconfig_keywords()
{
    local program=$1 cur=$2 suffix=$3 wanted line name
    wanted=$(_vnconfig_dequote "$cur")
    while IFS= read -r line; do
        name=${line%%=*}
        [[ -n $name && ${name^^} == "${wanted^^}"* ]] || continue
        _vnconfig_add "$name" "$cur" "$suffix"
    done < <("$program" --list 2>/dev/null </dev/null)
}

# Adds the file names that begin with the word; a directory ends in /.
_vnconfig_files()
{
    local cur=$1 name
    while IFS= read -r name; do
        if [[ -d $name ]]; then
            _vnconfig_add "$name" "$cur" /
        else
            _vnconfig_add "$name" "$cur" " "
        fi
    done < <(compgen -f -- "$(_vnconfig_dequote "$cur")")
}

_vnconfig()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local program=$1 option
    COMPREPLY=()
    # Each candidate carries what follows it: a blank, = or /.
    compopt -o nospace 2>/dev/null
    # The program completed, where it is named by its path.
    [[ $program == */* && -x $program ]] || program=vnconfig

    # A value after KEYWORD= (bash makes the = a word of its own): no guess.
    [[ $cur == *=* || $prev == = ]] && return 0

    if ((COMP_CWORD == 1)); then
        if [[ $cur == -* ]]; then
            for option in --help -h --version -V --list --get --set; do
                [[ $option == "$cur"* ]] && COMPREPLY+=("$option ")
            done
        else
            _vnconfig_files "$cur"
        fi
        return 0
    fi
    case ${COMP_WORDS[1]} in
        --get)
            if ((COMP_CWORD == 2)); then
                _vnconfig_keywords "$program" "$cur" " "
            elif ((COMP_CWORD == 3)); then
                _vnconfig_files "$cur"
            fi
            ;;
        --set)
            if ((COMP_CWORD == 2)) && [[ $cur == -* ]]; then
                for option in -q --quiet; do
                    [[ $option == "$cur"* ]] && COMPREPLY+=("$option ")
                done
            fi
            _vnconfig_keywords "$program" "$cur" "="
            _vnconfig_files "$cur"
            ;;
        --list)
            ((COMP_CWORD == 2)) && _vnconfig_files "$cur"
            ;;
    esac
    return 0
}
complete -F _vnconfig vnconfig
