# SPDX-License-Identifier: MIT
# bash completion for snapstamp: the options, the date tags after --date,
# folders after -C and journals after --undo=.
# Installed as share/bash-completion/completions/snapstamp.

# The tags that hold a date and time: the only ones --date takes.
_snapstamp_date_tags="DateTime DateTimeOriginal DateTimeDigitized FileName FileNameDate"

_snapstamp() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} i
  COMPREPLY=()
  # After "--" every word is a file.
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      COMPREPLY=($(compgen -f -- "$cur"))
      return
    fi
  done
  # "=" breaks words: "--date=Da" arrives as "--date" "=" "Da".
  if [[ $cur == = && ($prev == --date || $prev == --directory || $prev == --into || $prev == --undo) ]]; then
    cur=
  elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  case $prev in
  --date)
    # A comma-separated list: complete its last name, keep the ones before.
    local done=
    [[ $cur == *,* ]] && done=${cur%,*},
    COMPREPLY=($(compgen -P "$done" -W "$_snapstamp_date_tags" -- "${cur##*,}"))
    compopt -o nospace 2>/dev/null
    return
    ;;
  -t | --tag)
    return
    ;;
  -C | --directory | --into)
    COMPREPLY=($(compgen -d -- "$cur"))
    return
    ;;
  esac
  case $cur in
  --date=*)
    local list=${cur#--date=} done=
    [[ $list == *,* ]] && done=${list%,*},
    COMPREPLY=($(compgen -P "--date=$done" -W "$_snapstamp_date_tags" -- "${list##*,}"))
    compopt -o nospace 2>/dev/null
    ;;
  --directory=* | --into=*)
    COMPREPLY=($(compgen -P "${cur%%=*}=" -d -- "${cur#*=}"))
    ;;
  --undo=*)
    COMPREPLY=($(compgen -P --undo= -f -- "${cur#--undo=}"))
    ;;
  -*)
    COMPREPLY=($(compgen -W "-i --info -c --copy -r --recursive -s --suffix -t --tag= -n --dry-run
      -o --original --date= -k --keep-going --no-sidecars --no-pairs -v --verbose -q --quiet --no-progress
      --format= --shift= --into= --no-journal --undo --undo= -C --directory= -h --help -V --version --" \
      -- "$cur"))
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    ;;
  *)
    COMPREPLY=($(compgen -f -- "$cur"))
    ;;
  esac
}
complete -o filenames -F _snapstamp snapstamp
