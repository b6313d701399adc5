# Bash completion for tallypack and tallyout. Installed once under each
# program's name, so that bash-completion loads it for either of them.

# The options of each tool and those of them that take a value.
_tally_options() {
  case $1 in
    tallyout)
      echo "-format -linelength -if -of -single -double -half -bfloat16 -bigendian -littleendian -seek -count -silent -jobs -version -help help" ;;
    *)
      echo "-if -of -single -double -half -bfloat16 -bigendian -littleendian -seek -count -linelength -silent -scientific -jobs -version -help help" ;;
  esac
}

_tally_takes_value() {
  case $1 in
    -if | -of | -seek | -count | -linelength | -jobs) return 0 ;;
    -format) [ "$2" = tallyout ] ;;
    *) return 1 ;;
  esac
}

_tally_complete() {
  local tool=${1##*/} current=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()

  # Walk the words before the cursor as the tools scan them: an option that
  # takes a value takes the next word, whatever it looks like.
  local i=1 value_of=""
  while [ "$i" -lt "$COMP_CWORD" ]; do
    if _tally_takes_value "${COMP_WORDS[i]}" "$tool"; then
      if [ $((i + 1)) -eq "$COMP_CWORD" ]; then
        value_of=${COMP_WORDS[i]}
        break
      fi
      i=$((i + 2))
    else
      i=$((i + 1))
    fi
  done

  case $value_of in
    -if | -of)
      # compopt only works while bash is completing; a test calls us directly.
      compopt -o filenames 2> /dev/null
      local IFS=$'\n'
      COMPREPLY=($(compgen -f -- "$current"))
      ;;
    "")
      COMPREPLY=($(compgen -W "$(_tally_options "$tool")" -- "$current"))
      ;;
    *)
      # A number or a template: nothing to offer.
      ;;
  esac
}

complete -F _tally_complete tallypack tallyout
