#!/usr/bin/env bash
# The committed nuclide table is exactly what the converter makes of NUBASE2020,
# and the converter refuses a file in any other layout without creating or
# changing its output.
# Usage: converter.sh <path-to-ornavel> <repo-root>   (exit 77: skipped)
. "$(dirname "$0")/lib.sh" converter python3
root=${2:?usage: converter.sh <path-to-ornavel> <repo-root>}
converter=$root/tools/nubase_to_csv.py
table=$root/data/elements.csv
source=${NUBASE2020_SOURCE:-$root/../shared/data/nubase_4.mas20.txt}

if [ ! -r "$source" ]; then
  echo "converter: no NUBASE2020 source at $source; skipped"
  exit 77
fi
convert() { python3 "$converter" "$@"; }

# --- The committed table is reproduced byte for byte --------------------------
if convert "$source" "$work/elements.csv" >/dev/null; then
  cmp "$work/elements.csv" "$table" || fail "data/elements.csv differs from the converter's output"
else
  fail "the converter refused the NUBASE2020 source"
fi

# Records read from the source by hand; row 190 - Z, column 70 + N.
while IFS= read -r expected; do
  grep -qxF "$expected"$'\r' "$work/elements.csv" || fail "no record: $expected"
done <<'EOF'
nuclide,row,column,z,n,half_life,unit,decay_modes,spin_parity,discovered
1n,190,71,0,1,609.8,s,"B-=100","1/2+*",1932
1H,189,70,1,0,-,st,"IS=99.9855 78","1/2+*",1920
4H,189,73,1,3,139,ys,"n=100","2-",1981
3Li,187,70,3,0,-,un,"p ?","3/2-#",
16B,185,81,5,11,4.6,zs,"> n ?","0-#",2000
128Te,138,146,52,76,2.25e24,y,"IS=31.74 8;2B-=100","0+",1924
170Re,115,165,75,95,1,s,"># B+=100","(8-,9-)#",1974
238U,98,216,92,146,4.463e9,y,"IS=99.2742 10;A=100;SF=5.44e-5 7;2B-=2.2e-10 3","0+",1896
262Lr,87,229,103,159,4,h,"~ B+=?;SF<10;A ?","",1987
EOF
head -n 1 "$work/elements.csv" | grep -q '^nuclide,' || fail "the header is not the first line"

# Every line ends in CR LF; one record per ground state of the source; order
# Z then N without repeats; row and column follow from Z and N. Fields 1 to 7
# hold no comma, so cutting at commas is safe for them.
crlf=$(grep -c $'\r$' "$work/elements.csv")
lines=$(wc -l <"$work/elements.csv")
[ "$crlf" = "$lines" ] || fail "$((lines - crlf)) lines do not end in CR LF"
[ "$(tail -c 2 "$work/elements.csv" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the table does not end in CR LF"
ground_states=$(awk '!/^#/ && substr($0, 8, 1) == "0"' "$source" | wc -l)
[ "$((lines - 1))" = "$ground_states" ] ||
  fail "$((lines - 1)) records for $ground_states ground states in the source"
awk -F, 'NR > 1 {
  if ($2 != 190 - $4 || $3 != 70 + $5) print "position of " $1 " does not follow from Z and N"
  if (NR > 2 && ($4 < z || ($4 == z && $5 <= n))) print $1 " is out of order"
  z = $4; n = $5
}' "$work/elements.csv" >"$work/order.txt"
[ -s "$work/order.txt" ] && fail "$(head -n 3 "$work/order.txt")"

# --- Files in another layout are refused; nothing is written ------------------
# Cases are small edits of the source's header and first data lines; the
# untouched sample must convert, so each refusal is caused by its edit.
sample=$work/sample.txt
head -n 60 "$source" >"$sample"
convert "$sample" "$work/sample.csv" >/dev/null || fail "the unedited sample was refused"
first_data=$(grep -n -m1 -v '^#' "$sample" | cut -d: -f1)

mkdir "$work/cases"
: >"$work/cases/empty"
cp "$table" "$work/cases/csv_table"
grep -v '^#' "$sample" >"$work/cases/no_header"
sed 's/^#     70: 78   T #  /#     71: 79   T #  /' "$sample" >"$work/cases/moved_column"
sed "${first_data}s/^/ /" "$sample" >"$work/cases/shifted_line"
sed "$((first_data + 1))s/^\(.\{100\}\).*/\1/" "$sample" >"$work/cases/cut_line"
sed "${first_data}s/609.8    s /609.8   qs /" "$sample" >"$work/cases/unknown_unit"
sed "${first_data}s/609.8    s /609,8    s /" "$sample" >"$work/cases/bad_half_life"
sed "${first_data}s|1/2+\*  |\"1/2+\" |" "$sample" >"$work/cases/quote_in_spin"
sed "${first_data}p" "$sample" >"$work/cases/second_ground_state"
sed "${first_data}s/B-=100/B-=\xc2\xb500/" "$sample" >"$work/cases/not_ascii"
sed "${first_data}a\\
" "$sample" >"$work/cases/blank_line"

# Case name and the line the message must name ("-": the file as a whole).
# The cases take turns at having no output file yet and an existing one.
existing=yes
while read -r name line; do
  input=$work/cases/$name
  cmp -s "$input" "$sample" && { fail "$name: the edit changed nothing"; continue; }
  where=$input:
  [ "$line" = - ] || where=$input:$((first_data + line)):
  [ "$existing" = yes ] && existing=no || existing=yes
  dir=$work/out-$name
  mkdir "$dir"
  [ "$existing" = yes ] && printf 'kept\r\n' >"$dir/elements.csv"
  convert "$input" "$dir/elements.csv" >"$dir.stdout" 2>"$dir.stderr" && fail "$name: exit code 0"
  grep -q "^nubase_to_csv: $where not in the NUBASE2020 layout: " "$dir.stderr" ||
    fail "$name: message '$(cat "$dir.stderr")' does not name ${where%:} and the layout"
  if [ "$existing" = yes ]; then
    [ "$(cat "$dir/elements.csv")" = $'kept\r' ] || fail "$name: the existing output was changed"
    [ "$(ls -A "$dir")" = elements.csv ] || fail "$name: files left behind: $(ls -A "$dir")"
  else
    [ -z "$(ls -A "$dir")" ] || fail "$name: files written: $(ls -A "$dir")"
  fi
done <<'EOF'
empty -
csv_table -
no_header -
moved_column -
shifted_line 0
cut_line 1
unknown_unit 0
bad_half_life 0
quote_in_spin 0
second_ground_state 1
not_ascii 0
blank_line 1
EOF

# A missing source and a missing output directory fail with the path named.
if convert "$work/absent.txt" "$work/absent.csv" 2>"$work/absent.stderr" >/dev/null; then
  fail "a missing source was accepted"
fi
grep -q "^nubase_to_csv: $work/absent.txt: " "$work/absent.stderr" || fail "missing source: $(cat "$work/absent.stderr")"
if convert "$sample" "$work/no/such/dir/elements.csv" 2>/dev/null >/dev/null; then
  fail "an output in a missing directory was reported written"
fi

# Without OUTPUT the table goes to data/elements.csv beside tools/; a refused
# file leaves it as it was.
mkdir -p "$work/repo/tools" "$work/repo/data"
cp "$converter" "$work/repo/tools/"
printf 'kept\r\n' >"$work/repo/data/elements.csv"
python3 "$work/repo/tools/nubase_to_csv.py" "$work/cases/shifted_line" 2>/dev/null >/dev/null
[ "$(cat "$work/repo/data/elements.csv")" = $'kept\r' ] || fail "a refused file changed the default output"
python3 "$work/repo/tools/nubase_to_csv.py" "$sample" >/dev/null || fail "the sample was refused"
cmp -s "$work/repo/data/elements.csv" "$work/sample.csv" || fail "the default output is not data/elements.csv"

if [ "$failures" -ne 0 ]; then
  echo "converter: $failures failures" >&2
  exit 1
fi
echo "converter: all checks passed"
