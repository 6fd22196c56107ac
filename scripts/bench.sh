#!/usr/bin/env bash
# Builds the benchmarks in Release in a folder of their own (build-bench),
# runs a short set of them and prints each figure beside its bound in
# bench/bounds.txt; exits non-zero when a figure is past its bound or was not
# measured. Run it before a change to storage, lists, import or painting
# lands. It is no test and not part of CI: a timing on a shared machine is
# no pass or fail of the code.
#
#   bash scripts/bench.sh            # the set: about 15 minutes on four cores the
#                                    # first time, the worlds made included
#   KESTRELON_BENCH_DIR=DIR ...      # where the worlds of 100,000 and 1,000,000
#                                    # entries are made and kept (default /tmp)
#
# The first run makes the worlds (a few minutes); later runs find them ready.
# The benchmarks change the worlds and put them back, so two runs on one
# worlds folder take turns (the second waits for the first, and says so).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$build" --target csv_bench scale_bench appointments_bench
cmake --build "$build" --target mail_bench

out="$build/bench-results"
rm -rf "$out" && mkdir -p "$out"
run() {
  local name=$1 filter=$2
  echo "== $name ($filter)" >&2
  QT_QPA_PLATFORM=offscreen "$build/bench/$name" --benchmark_filter="$filter" \
    --benchmark_out="$out/$name.json" --benchmark_out_format=json >&2
}
run csv_bench 'Sqlite3ShellSameTable|Sqlite3ShellCsvOutput|ContactImport100k/|ContactExport100k|LogInserts100k|CsvSameLinesClosed|CsvUnclosedQuotes|CsvField50MBBreaks'
run appointments_bench 'PurgeFiftyThousand'
run scale_bench 'RepeatVisit|FirstVisit|LetterAfterSwitch|LogTotals/[0-9]+/0/|SessionPeakMemory/1000000|Labels.*/1000000|DeleteEntryWith5000Logs/1000000|TagListSave/1000000|TagListReplace/1000000|TagSetDelete/1000000|NextFlagWalk/1000000|Tagged(Delete|Move|Category)/1000000|FlagAll/1000000/3/|NextFlagWalkNotes/1000000|ContactExportWindow/1000000|LogBrowseFilterName/1000000'
run mail_bench 'MailAttach1G'
# The daily series of 1801-9999 into a copy of the 1,000,000 world, beside the
# sqlite3 shell's insert of the same rows, and the Move of 2025's dates with
# day views open (a results file of their own).
echo "== scale_bench (RepeatSeries3MDates|DayViewMove2025)" >&2
QT_QPA_PLATFORM=offscreen "$build/bench/scale_bench" --benchmark_filter='RepeatSeries3MDates/1000000|DayViewMove2025/1000000' \
  --benchmark_out="$out/scale_bench_series.json" --benchmark_out_format=json >&2

python3 - "$out" bench/bounds.txt <<'EOF'
import json, os, re, statistics, sys

out, bounds_file = sys.argv[1], sys.argv[2]
runs = []
medians = {}
for f in sorted(os.listdir(out)):
    with open(os.path.join(out, f)) as fh:
        for b in json.load(fh)['benchmarks']:
            if b.get('run_type', 'iteration') == 'iteration':
                runs.append(b)
            elif b.get('aggregate_name') == 'median':
                medians[b['run_name']] = b


def find(pattern):
    """The median of the repetitions of the first run whose name matches (a
    benchmark run once is its own median), or None."""
    for b in runs:
        if re.fullmatch(pattern, b['name']) and not b.get('error_occurred'):
            return medians.get(b.get('run_name', b['name']), b)
    return None


def ms(pattern):
    b = find(pattern)
    if b is None:
        return None
    scale = {'ns': 1e-6, 'us': 1e-3, 'ms': 1.0, 's': 1e3}[b.get('time_unit', 'ns')]
    return b['real_time'] * scale


def counter(pattern, name):
    b = find(pattern)
    return None if b is None or name not in b else float(b[name])


def export_floor():
    for b in runs:
        if 'Export' in b['name'] and not b.get('error_occurred'):
            for k, v in b.items():
                if k.startswith('vs_'):
                    return float(v)
    return None


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


s = 'BM_%s/%s/iterations:\\d+(?:/repeats:\\d+)?'
fig = {
    'import_vs_sqlite3_same_table': counter(r'BM_ContactImport100k/iterations:\d+', 'vs_sqlite3_same_table'),
    'export_vs_floor': export_floor(),
    'repeat_visit_100k_ms': ms(s % ('RepeatVisitListPainted', 100000)),
    'repeat_visit_1M_vs_100k': counter(r'BM_RepeatVisit1MVs100k/iterations:\d+', 'vs_100k'),
    'first_visit_100k_ms': ms(s % ('FirstVisitListPainted', 100000)),
    'first_visit_100k_vs_repeat': counter(s % ('FirstVisitListPainted', 100000), 'vs_repeat'),
    'first_visit_1M_vs_100k': counter(r'BM_FirstVisit1MVs100k/iterations:\d+', 'vs_100k'),
    'letter_100k_ms': ms(s % ('LetterAfterSwitchListPainted', 100000)),
    'letter_1M_vs_100k': ratio(ms(s % ('LetterAfterSwitchListPainted', 1000000)), ms(s % ('LetterAfterSwitchListPainted', 100000))),
    'log_totals_1M_ms': ms(r'BM_LogTotals/1000000/0/iterations:\d+'),
    'log_totals_1M_vs_100k': ratio(ms(r'BM_LogTotals/1000000/0/iterations:\d+'), ms(r'BM_LogTotals/100000/0/iterations:\d+')),
    'labels_1M_ms': ms(s % ('LabelsFromClickToFirstSheet', 1000000)),
    'labels_1M_peak_growth_mb': counter(s % ('LabelsFromClickToFirstSheet', 1000000), 'peakGrowthMB'),
    'labels_1M_hold_ms': counter(s % ('LabelsPreviewHold', 1000000), 'holdMs'),
    'session_peak_1M_mb': counter(s % ('SessionPeakMemory', 1000000), 'peakMB'),
    'purge_50k_ms': ms(r'BM_PurgeFiftyThousandOldEntries/iterations:\d+'),
    'log_inserts_vs_floor': counter(r'BM_LogInserts100k/iterations:\d+/real_time', 'vs_sqlite3_same_table'),
    'csv_unclosed_quotes_vs_plain': counter(r'BM_CsvUnclosedQuotes100k/iterations:\d+/real_time', 'vs_plain'),
    'csv_field_50mb_breaks_ms': ms(r'BM_CsvField50MBBreaks/iterations:\d+/real_time'),
}

# The actions that once held the window for seconds at 1,000,000 entries.
fig.update({
    'delete_entry_5000_logs_1M_ms': ms(r'BM_DeleteEntryWith5000Logs/1000000/iterations:\d+'),
    'tag_list_save_600k_ms': ms(r'BM_TagListSave/1000000/0/iterations:\d+'),
    'tag_list_save_600k_hold_ms': counter(r'BM_TagListSave/1000000/0/iterations:\d+', 'holdMs'),
    'tag_list_replace_600k_ms': ms(r'BM_TagListReplace/1000000/iterations:\d+'),
    'tag_list_replace_600k_hold_ms': counter(r'BM_TagListReplace/1000000/iterations:\d+', 'holdMs'),
    'tagset_delete_600k_hold_ms': counter(r'BM_TagSetDelete/1000000/iterations:\d+', 'holdMs'),
    'next_flag_walk_600k_ms': ms(r'BM_NextFlagWalk/1000000/iterations:\d+'),
    'tagged_delete_600k_ms': ms(r'BM_TaggedDelete/1000000/iterations:\d+'),
    'tagged_move_600k_ms': ms(r'BM_TaggedMove/1000000/iterations:\d+'),
    'tagged_category_600k_ms': ms(r'BM_TaggedCategory/1000000/iterations:\d+'),
    'flag_all_notes_1M_ms': ms(r'BM_FlagAll/1000000/3/iterations:\d+'),
    'flag_all_notes_1M_hold_ms': counter(r'BM_FlagAll/1000000/3/iterations:\d+', 'holdMs'),
    'next_flag_walk_notes_1M_ms': ms(r'BM_NextFlagWalkNotes/1000000/iterations:\d+'),
    'next_flag_walk_notes_1M_step_ms': counter(r'BM_NextFlagWalkNotes/1000000/iterations:\d+', 'longestStepMs'),
    'contact_export_1M_hold_ms': counter(r'BM_ContactExportWindow/1000000/iterations:\d+', 'holdMs'),
    'logbrowse_filter_name_1M_ms': counter(r'BM_LogBrowseFilterName/1000000/iterations:\d+', 'firstPageMs'),
    'logbrowse_filter_name_1M_hold_ms': counter(r'BM_LogBrowseFilterName/1000000/iterations:\d+', 'holdMs'),
})

# The e-mail with a 1 GB attachment, its memory and the window's longest hold while it goes out.
fig.update({
    'mail_attach_1G_growth_mb': counter(r'BM_MailAttach1G/iterations:\d+/real_time', 'growthMB'),
    'mail_attach_1G_hold_ms': counter(r'BM_MailAttach1G/iterations:\d+/real_time', 'holdMs'),
})

# The repeating series of three million dates.
fig.update({
    'repeat_3M_dates_vs_floor': counter(r'BM_RepeatSeries3MDates/1000000/iterations:\d+', 'vs_sqlite3_same_table'),
    'repeat_3M_dates_hold_ms': counter(r'BM_RepeatSeries3MDates/1000000/iterations:\d+', 'holdMs'),
    'repeat_3M_dates_peak_growth_mb': counter(r'BM_RepeatSeries3MDates/1000000/iterations:\d+', 'peakGrowthMB'),
    'dayview_move_2025_1M_hold_ms': counter(r'BM_DayViewMove2025/1000000/iterations:\d+', 'holdMs'),
})

failed = 0
print('\n%-30s %12s %10s   %s' % ('figure', 'measured', 'bound', ''))
with open(bounds_file) as fh:
    for line in fh:
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        name, bound, *what = line.split(None, 2)
        value = fig.get(name)
        if value is None:
            verdict, shown = 'NOT MEASURED', '-'
            failed += 1
        else:
            ok = value <= float(bound)
            verdict, shown = ('ok' if ok else 'PAST BOUND'), '%.2f' % value
            failed += 0 if ok else 1
        print('%-30s %12s %10s   %s' % (name, shown, bound, verdict))
print('\n%d figure(s) past their bound or not measured' % failed if failed else '\nevery figure within its bound')
sys.exit(1 if failed else 0)
EOF
