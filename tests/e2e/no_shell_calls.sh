#!/bin/bash
# No command line is ever handed to a shell: usage no_shell_calls.sh SOURCE [BUILD].
#
# 1. In the sources (*.cpp, *.h, through git grep): no call of system() or
#    popen(). The search is `\b(system|popen)\s*\(`; of its hits, those that
#    are not calls are set aside: comments, member functions (x.system(),
#    System& system()), variables of that name (PosixSystem system(argc, argv))
#    and constructor initialisers (..., system(s), ...).
# 2. In the built libraries under BUILD, when given: no object refers to the C
#    library's system or popen, which no spelling in the sources can hide.
# Exits 77 (skipped) when neither check can run: no git or no .git directory,
# and no build directory or no nm. Under CI (lib.sh) each check must run.
set -u
source "$(dirname "$0")/lib.sh"

source_dir=${1:?usage: $0 SOURCE [BUILD]}
build_dir=${2:-}
checked=0
failed=0

if e2e_under_ci; then
  e2e_require git nm
  [ -e "$source_dir/.git" ] || e2e_cannot_run "$source_dir is not a git checkout"
  [ -n "$build_dir" ] && [ -d "$build_dir" ] || e2e_cannot_run "no build directory given"
fi

if command -v git > /dev/null 2>&1 && [ -e "$source_dir/.git" ]; then
  checked=1
  hits=$(git -C "$source_dir" grep -nE '\b(system|popen)\s*\(' -- '*.cpp' '*.h')
  calls=$(printf '%s\n' "$hits" | perl -ne '
    next unless /^([^:]+):(\d+):(.*)$/;
    my ($where, $text) = ("$1:$2", $3);
    $text =~ s/"(?:[^"\\]|\\.)*"/""/g;    # string literals
    $text =~ s{//.*}{};                   # a comment to the end of the line
    $text =~ s{/\*.*?\*/}{}g;
    next if $text =~ /^\s*\*/;            # inside a block comment
    # A constructor initialiser list: "Name(...) : a(x), system(s) {}".
    $text =~ s/\)\s*:\s*[A-Za-z_]\w*\s*\(.*//;
    while ($text =~ /(.?)(\b(?:std::|::)?(?:system|popen)\s*\()/g) {
      my ($before, $pre) = ($1, substr($text, 0, $-[2]));
      next if $pre =~ /(?:\.|->)\s*$/;                                  # x.system(), p->popen()
      next if $pre =~ /(?:[A-Za-z_]\w*|>)\s*[&*]*\s+$/ && $pre !~ /\b(?:return|else|throw|case|do|co_return|co_await|co_yield)\s*$/;  # a declaration
      next if $pre =~ /[A-Za-z_]\w*[&*]+\s*$/;                          # System& system()
      print "$where: $text\n";
      last;
    }')
  if [ -n "$calls" ]; then
    echo "FAIL: calls of system() or popen() in the sources:"
    printf '%s\n' "$calls"
    failed=1
  else
    echo "sources: no system() or popen() call ($(printf '%s\n' "$hits" | grep -c .) other uses of the names set aside)"
  fi
fi

if [ -n "$build_dir" ] && [ -d "$build_dir" ] && command -v nm > /dev/null 2>&1; then
  libraries=$(find "$build_dir" -name 'libdolv_*.a' -not -path '*/_deps/*')
  [ -n "$libraries" ] || ! e2e_under_ci || e2e_cannot_run "no built libraries under $build_dir"
  if [ -n "$libraries" ]; then
    checked=1
    # shellcheck disable=SC2086
    refs=$(nm -A -u $libraries 2> /dev/null | grep -E '[[:space:]](system|popen|_IO_popen)(@.*)?$')
    if [ -n "$refs" ]; then
      echo "FAIL: built code refers to system or popen:"
      printf '%s\n' "$refs"
      failed=1
    else
      echo "libraries: no reference to system or popen in $(printf '%s\n' "$libraries" | wc -l) libraries"
    fi
  fi
fi

[ "$checked" -eq 1 ] || e2e_cannot_run "no git checkout and no built libraries to look at"
exit "$failed"
