#!/usr/bin/env bash
# Makes, once, the previous generation's Debian 11 root (scripts/roots/oldsdk).
#
# Usage: scripts/make-oldsdk-root.sh [ROOT]   (default build/oldsdk-root)
# Environment: QZ_OLDSDK_MIRROR overrides the archive.
exec bash "$(dirname "$0")/make-root.sh" oldsdk "$@"
