#!/usr/bin/env bash
# Runs a command inside the previous generation's Debian 11 root
# (scripts/roots/oldsdk, scripts/root-run.sh).
#
# Usage: scripts/oldsdk-run.sh COMMAND [ARG...]
# Environment: QZ_OLDSDK_ROOT, the root (default build/oldsdk-root).
exec bash "$(dirname "$0")/root-run.sh" oldsdk "$@"
