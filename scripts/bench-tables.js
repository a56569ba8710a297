#!/usr/bin/env node
// Prints Google Benchmark JSON result files (--benchmark_out_format=json) as plain tables, one per
// file: name, wall and CPU time per iteration, iterations, and the benchmark's own counters.
// Comparisons follow a naming rule: a run named <stem>Kivo and one named <stem><Other> (e.g.
// BM_GlbExportKivo, BM_GlbExportAssimp) are printed as a ratio of their wall times.
//   node scripts/bench-tables.js build/release/bench-results/*.json
'use strict';
const fs = require('fs');
const path = require('path');

// Times stay in the benchmark's own unit.
function formatTime(value) {
  if (!Number.isFinite(value)) return String(value);
  return Math.abs(value) >= 100 ? value.toFixed(0) : value.toPrecision(3);
}

function formatNumber(value) {
  if (!Number.isFinite(value)) return String(value);
  const magnitude = Math.abs(value);
  // Counters of 10,000 and more get a k, M, G or T suffix, as Google Benchmark prints them.
  for (const [scale, suffix] of [[1e12, 'T'], [1e9, 'G'], [1e6, 'M'], [1e3, 'k']]) {
    if (magnitude >= scale && magnitude >= 1e4) return (value / scale).toPrecision(3) + suffix;
  }
  if (magnitude !== 0 && magnitude < 1e-2) return value.toExponential(2);
  return magnitude >= 100 ? value.toFixed(0) : value.toPrecision(3);
}

// Google Benchmark's standard fields; everything else numeric on a run is a user counter.
const standardFields = new Set(['name', 'family_index', 'per_family_instance_index', 'run_name', 'run_type',
  'repetitions', 'repetition_index', 'threads', 'iterations', 'real_time', 'cpu_time', 'time_unit',
  'aggregate_name', 'aggregate_unit', 'error_occurred', 'error_message', 'label']);

function table(file) {
  const report = JSON.parse(fs.readFileSync(file, 'utf8'));
  const runs = report.benchmarks || [];
  const counters = [];
  for (const run of runs) {
    for (const [key, value] of Object.entries(run)) {
      if (!standardFields.has(key) && typeof value === 'number' && !counters.includes(key)) counters.push(key);
    }
  }
  const header = ['Benchmark', 'Time', 'CPU', 'Iterations', ...counters];
  const rows = runs.map((run) => {
    if (run.error_occurred) return [run.name, 'error: ' + (run.error_message || ''), '', '', ...counters.map(() => '')];
    const unit = run.time_unit || 'ns';
    return [run.name, `${formatTime(run.real_time)} ${unit}`, `${formatTime(run.cpu_time)} ${unit}`,
      String(run.iterations), ...counters.map((key) => (key in run ? formatNumber(run[key]) : ''))];
  });
  const widths = header.map((title, column) => Math.max(title.length, ...rows.map((row) => row[column].length)));
  const line = (cells) => cells.map((cell, column) => (column === 0 ? cell.padEnd(widths[column])
    : cell.padStart(widths[column]))).join('  ');
  const lines = [`${path.basename(file, '.json')}`, line(header), widths.map((w) => '-'.repeat(w)).join('  ')];
  for (const row of rows) lines.push(line(row));
  const valid = runs.filter((run) => !run.error_occurred && run.run_type !== 'aggregate');
  for (const ours of valid.filter((run) => run.name.endsWith('Kivo'))) {
    const stem = ours.name.slice(0, -'Kivo'.length);
    for (const other of valid.filter((run) => run !== ours && run.name.startsWith(stem))) {
      const ratio = other.real_time / ours.real_time;
      lines.push(`${stem}: ours ${formatTime(ours.real_time)} ${ours.time_unit}, ${other.name.slice(stem.length)} ` +
        `${formatTime(other.real_time)} ${other.time_unit}, ${ratio.toFixed(2)}x faster`);
    }
  }
  return lines.join('\n');
}

const files = process.argv.slice(2).filter((file) => fs.existsSync(file));
if (files.length === 0) {
  console.error('bench-tables: no benchmark result files');
  process.exit(1);
}
console.log(files.map(table).join('\n\n'));
