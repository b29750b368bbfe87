#!/usr/bin/env bash
# The set-up step run twice on an empty folder: the working file holds the four tables
# of the tools, and the second run changes no byte of the folder.
# Usage: setup-twice.sh SETUP_PROGRAM
set -euo pipefail
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$1" "$folder" >/dev/null
tables=$(sqlite3 "$folder/data/vkq.dat" "select count(*) from sqlite_master where type='table' and name in
  ('WebPumpOut', cast(x'B7E2C3E6D0C5CFA2' as text), cast(x'C0EBD0DDCAA1BCB6B8C9B2BFB5C7BCC7B1ED' as text),
   cast(x'CDCBD0DDCAA1BCB6B8C9B2BFB5C7BCC7B1ED' as text))")
[ "$tables" = 4 ] || { echo "vkq.dat holds $tables of the four tables"; exit 1; }
before=$(cd "$folder" && find . -type f -exec md5sum {} + | sort)
"$1" "$folder" >/dev/null
after=$(cd "$folder" && find . -type f -exec md5sum {} + | sort)
[ "$before" = "$after" ] || { echo "the second run changed the folder"; exit 1; }
echo "four tables; second run changed nothing"
