// The lighter chart library, which has no indicators of its own: the page computes MA 5/10/20,
// BOLL 20 and MACD 12/26/9 in plain single-pass loops (inside the timed data-in, as our chart
// computes them in its own) and hands the library ten series, the MACD ones in a second pane.
/* global LightweightCharts, WIDTH, HEIGHT, MACD_HEIGHT, SLOT, mean, near, inked, runBench */
'use strict';

const { createChart, CandlestickSeries, LineSeries, HistogramSeries } = LightweightCharts;
let chart = null;
let current = null;
const series = {};

function sma(data, p) {
  const out = [];
  let sum = 0;
  for (let i = 0; i < data.length; ++i) {
    sum += data[i].close;
    if (i >= p) sum -= data[i - p].close;
    if (i >= p - 1) out.push({ time: data[i].time, value: sum / p });
  }
  return out;
}

function boll(data, p, k) {
  const up = [];
  const mid = [];
  const dn = [];
  let sum = 0;
  let sq = 0;
  for (let i = 0; i < data.length; ++i) {
    const c = data[i].close;
    sum += c;
    sq += c * c;
    if (i >= p) {
      const o = data[i - p].close;
      sum -= o;
      sq -= o * o;
    }
    if (i >= p - 1) {
      const m = sum / p;
      const d = k * Math.sqrt(Math.max(0, sq / p - m * m));
      const time = data[i].time;
      up.push({ time, value: m + d });
      mid.push({ time, value: m });
      dn.push({ time, value: m - d });
    }
  }
  return { up, mid, dn };
}

function macd(data, fast, slow, signal) {
  const dif = new Array(data.length);
  const dea = new Array(data.length);
  const bar = new Array(data.length);
  let ef = data[0].close;
  let es = ef;
  let d = 0;
  for (let i = 0; i < data.length; ++i) {
    const c = data[i].close;
    ef += (c - ef) * (2 / (fast + 1));
    es += (c - es) * (2 / (slow + 1));
    const x = ef - es;
    d += (x - d) * (2 / (signal + 1));
    const time = data[i].time;
    dif[i] = { time, value: x };
    dea[i] = { time, value: d };
    bar[i] = { time, value: 2 * (x - d) };
  }
  return { dif, dea, bar };
}

const thin = { lineWidth: 1, priceLineVisible: false, lastValueVisible: false };

const partner = {
  name: 'Lightweight Charts',
  version: LightweightCharts.version(),
  setup(dom) {
    chart = createChart(dom, { width: WIDTH, height: HEIGHT, timeScale: { barSpacing: SLOT, timeVisible: true } });
    series.candles = chart.addSeries(CandlestickSeries, {}, 0);
    for (const [name, color] of [['ma5', '#e8a33d'], ['ma10', '#9c4fd1'], ['ma20', '#2f80ed'], ['up', '#f0932b'], ['mid', '#8e44ad'], ['dn', '#3498db']])
      series[name] = chart.addSeries(LineSeries, { ...thin, color }, 0);
    series.bar = chart.addSeries(HistogramSeries, { priceLineVisible: false, lastValueVisible: false, color: '#26a69a' }, 1);
    series.dif = chart.addSeries(LineSeries, { ...thin, color: '#e8a33d' }, 1);
    series.dea = chart.addSeries(LineSeries, { ...thin, color: '#9c4fd1' }, 1);
    chart.panes()[1].setHeight(MACD_HEIGHT);
  },
  prepare(data) {
    return data;
  },
  dataIn(data) {
    series.candles.setData(data);
    series.ma5.setData(sma(data, 5));
    series.ma10.setData(sma(data, 10));
    series.ma20.setData(sma(data, 20));
    const b = boll(data, 20, 2);
    series.up.setData(b.up);
    series.mid.setData(b.mid);
    series.dn.setData(b.dn);
    const m = macd(data, 12, 26, 9);
    series.dif.setData(m.dif);
    series.dea.setData(m.dea);
    series.bar.setData(m.bar);
    current = data;
  },
  holds(data) {
    return current === data;
  },
  check(data) {
    const fail = (what) => {
      throw new Error(what);
    };
    const n = data.length;
    const last = (s) => {
      const all = series[s].data();
      return all[all.length - 1];
    };
    const candles = series.candles.data();
    if (candles.length !== n || candles[n - 1].close !== data[n - 1].close) fail(`the chart holds ${candles.length} bars, not the ${n} handed in`);
    const ma20 = mean(data.slice(n - 20).map((b) => b.close));
    if (!['ma5', 'ma10', 'ma20'].every((s) => Number.isFinite(last(s).value)) || !near(last('ma20').value, ma20)) fail(`MA of the newest bar: MA20 ${last('ma20').value}, should be ${ma20}`);
    const up = last('up').value;
    const mid = last('mid').value;
    const dn = last('dn').value;
    if (![up, mid, dn].every(Number.isFinite) || !near(mid, ma20) || !(up > dn)) fail(`BOLL of the newest bar: ${up} ${mid} ${dn}`);
    const bar = last('bar').value;
    if (![last('dif').value, last('dea').value, bar].every(Number.isFinite)) fail('MACD of the newest bar is not finite');
    const panes = chart.panes();
    const candleInk = inked(panes[0].getHTMLElement().querySelectorAll('canvas'));
    const macdInk = inked(panes[1].getHTMLElement().querySelectorAll('canvas'));
    if (candleInk < 0.005 || macdInk < 0.005) fail(`blank panes: ${(candleInk * 100).toFixed(2)} % and ${(macdInk * 100).toFixed(2)} % painted`);
    return { macd: bar, bollMid: mid, candleInk, macdInk, macdPaneHeight: panes[1].getHeight() };
  },
};

window.runPartner = (n, warmup, rounds) => runBench(partner, n, warmup, rounds);
