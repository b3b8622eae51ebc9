// SMA(20) and EMA(12) over n closes, array in, array out: the same bars as
// bench_formula_ma's script cases, values checked against a plain loop first.
const { SMA, EMA } = require('technicalindicators');

const n = Number(process.argv[2] || 100000);
const close = new Array(n);
let price = 100;
for (let i = 0; i < n; ++i) {
  const c = price + Math.sin(i * 0.37) * 0.9;
  close[i] = c;
  price = c;
}

function check(name, got, want) {
  if (got.length !== want.length) throw new Error(`${name}: ${got.length} values, want ${want.length}`);
  for (let i = 0; i < want.length; ++i)
    if (Math.abs(got[i] - want[i]) > 1e-9) throw new Error(`${name}: value ${i} is ${got[i]}, want ${want[i]}`);
}
const sma = [];
let sum = 0;
for (let i = 0; i < n; ++i) {
  sum += close[i];
  if (i >= 20) sum -= close[i - 20];
  if (i >= 19) sma.push(sum / 20);
}
check('SMA', SMA.calculate({ period: 20, values: close }), sma);
// The library seeds its EMA with the first period's mean; the formula language with the first close.
const ema = [];
let y = close.slice(0, 12).reduce((a, b) => a + b, 0) / 12;
ema.push(y);
for (let i = 12; i < n; ++i) ema.push((y = (close[i] - y) * (2 / 13) + y));
check('EMA', EMA.calculate({ period: 12, values: close }), ema);

function time(label, f) {
  for (let i = 0; i < 20; ++i) f();
  const runs = [];
  for (let r = 0; r < 15; ++r) {
    const t0 = process.hrtime.bigint();
    for (let i = 0; i < 10; ++i) f();
    runs.push(Number(process.hrtime.bigint() - t0) / 1e7);
  }
  runs.sort((a, b) => a - b);
  console.log(`${label}/${n} median ${runs[7].toFixed(3)} ms`);
}
time('SMA', () => SMA.calculate({ period: 20, values: close }));
time('EMA', () => EMA.calculate({ period: 12, values: close }));
