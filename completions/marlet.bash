# Bash completion for the marlet command. Install as
# /usr/share/bash-completion/completions/marlet, or source it from ~/.bashrc.

_marlet() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local commands="config create doctor package run serve"
    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    local options
    case ${words[1]} in
        config) options="--help" ;;
        create) options="--id --name --help" ;;
        doctor) options="--help" ;;
        package) options="--output --help" ;;
        run)
            options="--device --system-version --data-dir --headless --screenshot --timeout
                --until --dialog-answer --open-url --port --log-external-urls --no-cache --photos
                --deny-photo --start-page --watch --inspect --player --fullscreen --quiet --verbose
                --help"
            ;;
        serve) options="--root --port --verbose --help" ;;
        *) return ;;
    esac

    # Values of the options before the cursor.
    case $prev in
        --device)
            COMPREPLY=($(compgen -W "phone tablet" -- "$cur"))
            return
            ;;
        --dialog-answer)
            COMPREPLY=($(compgen -W "OK Cancel OK:" -- "$cur"))
            return
            ;;
        --data-dir | --photos | --output | --root)
            COMPREPLY=($(compgen -d -- "$cur"))
            return
            ;;
        --screenshot)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --id | --name | --system-version | --timeout | --until | --open-url | --port | \
            --deny-photo | --start-page)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        # The application folder (create: the new folder; doctor: the one to check).
        COMPREPLY=($(compgen -d -- "$cur"))
    fi
}
complete -F _marlet marlet
