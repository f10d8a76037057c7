# bash completion for klangkiste-cli                                   -*- shell-script -*-

# The index names of the data folder the command line names (or the user's), one per line.
_klangkiste_cli_indexe()
{
    local -a data=()
    [[ -n $1 ]] && data=(--data "$1")
    klangkiste-cli "${data[@]}" index list 2>/dev/null
}

# The answer: the words of a compgen call, one per line (file names may hold blanks).
_klangkiste_cli_antwort()
{
    mapfile -t COMPREPLY < <(compgen "$@")
}

# The index names that begin with the word being completed.
_klangkiste_cli_indexantwort()
{
    local n
    COMPREPLY=()
    while IFS= read -r n; do
        [[ $n == "$2"* ]] && COMPREPLY+=("$n")
    done < <(_klangkiste_cli_indexe "$1")
}

_klangkiste_cli()
{
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion -n = || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local befehle="index info tags search export copy playlist mark help"
    local such="--index --all --mode --source --media --sort --desc --shuffle --input --help --"

    # Find the data folder, the command and its subcommand before the word being completed.
    local i data="" befehl="" unter="" ende=""
    for ((i = 1; i < cword; i++)); do
        local w=${words[i]}
        if [[ -z $befehl ]]; then
            case $w in
                --data) data=${words[i + 1]}; ((i++)) ;;
                --) ;;
                -*) ;;
                *) befehl=$w ;;
            esac
        elif [[ $w == -- ]]; then
            ende=1
        elif [[ -z $unter && ($befehl == index || $befehl == playlist) && $w != -* ]]; then
            unter=$w
        fi
    done

    # After "--" every word is a file.
    if [[ -n $ende ]]; then
        _klangkiste_cli_antwort -f -- "$cur"
        return
    fi

    # Values of options.
    case $prev in
        --data|--to) _klangkiste_cli_antwort -d -- "$cur"; return ;;
        --out|--cover-add) _klangkiste_cli_antwort -f -- "$cur"; return ;;
        --index) _klangkiste_cli_indexantwort "$data" "$cur"; return ;;
        --mode) _klangkiste_cli_antwort -W "g u o n" -- "$cur"; return ;;
        --source) _klangkiste_cli_antwort -W "t a g l w" -- "$cur"; return ;;
        --media) _klangkiste_cli_antwort -W "a v l" -- "$cur"; return ;;
        --sort) _klangkiste_cli_antwort -W "$(seq 1 16)" -- "$cur"; return ;;
        --by) _klangkiste_cli_antwort -W "pfad datei titel" -- "$cur"; return ;;
        --preset) _klangkiste_cli_antwort -W "datenexport excel lst grp csv" -- "$cur"; return ;;
        --format)
            if [[ $befehl == export ]]; then
                _klangkiste_cli_antwort -W "text m3u m3u8 csv" -- "$cur"
            else
                _klangkiste_cli_antwort -W "csv m3u m3u8" -- "$cur"
            fi
            return ;;
        --input|--set|--set-v1|--rating|--groups|--drive-to|--apostrophe|--quote|--separator|--columns|--cut|--replace)
            return ;;
    esac

    if [[ -z $befehl ]]; then
        if [[ $cur == -* ]]; then
            _klangkiste_cli_antwort -W "--data --yes --version --help --" -- "$cur"
        else
            _klangkiste_cli_antwort -W "$befehle" -- "$cur"
        fi
        return
    fi

    case $befehl in
        help)
            [[ $prev == help ]] && _klangkiste_cli_antwort -W "${befehle% help}" -- "$cur"
            ;;
        index)
            if [[ -z $unter ]]; then
                _klangkiste_cli_antwort -W "list create update delete" -- "$cur"
            elif [[ $cur == -* ]]; then
                case $unter in
                    create|update) _klangkiste_cli_antwort -W "--no-subdirs --audio-only --video-only --no-cue --quiet --help --" -- "$cur" ;;
                    *) _klangkiste_cli_antwort -W "--help" -- "$cur" ;;
                esac
            else
                # The word after the subcommand is the index name; the folders follow.
                case $unter in
                    update|delete)
                        if [[ ${words[cword - 1]} == "$unter" ]]; then
                            _klangkiste_cli_indexantwort "$data" "$cur"
                        elif [[ $unter == update ]]; then
                            _klangkiste_cli_antwort -d -- "$cur"
                        fi ;;
                    create)
                        [[ ${words[cword - 1]} != create ]] && _klangkiste_cli_antwort -d -- "$cur" ;;
                esac
            fi
            ;;
        info)
            if [[ $cur == -* ]]; then
                _klangkiste_cli_antwort -W "--json --help --" -- "$cur"
            else
                _klangkiste_cli_antwort -f -- "$cur"
            fi
            ;;
        tags)
            if [[ $cur == -* ]]; then
                _klangkiste_cli_antwort -W "--json --set --set-v1 --rating --groups --merge --overwrite --from-filename --cover-add --covers-clear --remove-tag --rename-from-tags --ansi --hardlinks=alle --hardlinks=trennen --dry-run --help --" -- "$cur"
            else
                _klangkiste_cli_antwort -f -- "$cur"
            fi
            ;;
        search)
            [[ $cur == -* ]] && _klangkiste_cli_antwort -W "$such --json" -- "$cur"
            ;;
        export)
            [[ $cur == -* ]] && _klangkiste_cli_antwort -W "$such --format --out --folder-lines --file-list --drive-to --slashes --apostrophe --quote" -- "$cur"
            ;;
        copy)
            [[ $cur == -* ]] && _klangkiste_cli_antwort -W "$such --move --to" -- "$cur"
            ;;
        mark)
            if [[ $cur == -* ]]; then
                _klangkiste_cli_antwort -W "$such --json --by --all-matches --no-exist-check --preset --lines --cut --columns --separator --quote --report" -- "$cur"
            else
                _klangkiste_cli_antwort -f -- "$cur"
            fi
            ;;
        playlist)
            if [[ -z $unter ]]; then
                _klangkiste_cli_antwort -W "show add load save check import export" -- "$cur"
            elif [[ $cur == -* ]]; then
                local o=""
                case $unter in
                    show) o="--json" ;;
                    load) o="--append" ;;
                    save) o="--force" ;;
                    check) o="--index --all" ;;
                    import) o="--utf8 --replace --linux --squeezebox --preset --lines --cut --columns --separator --quote" ;;
                    export) o="--format --out --force --squeezebox --curtrack --replace --linux --exturl" ;;
                esac
                _klangkiste_cli_antwort -W "$o --help --" -- "$cur"
            else
                case $unter in
                    add|load|save|import) _klangkiste_cli_antwort -f -- "$cur" ;;
                esac
            fi
            ;;
    esac
}
complete -o filenames -F _klangkiste_cli klangkiste-cli
