#!/usr/bin/env bash
# The extra Debian packages of `make fuzz`: clang with its libFuzzer and sanitizer runtimes.
set -euo pipefail
exec "$(dirname "$0")/install-deps.sh" clang libclang-rt-14-dev
