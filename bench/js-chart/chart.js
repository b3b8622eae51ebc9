// One chart the size of bench_chart_firstdata's image (1440 x 900): candles with MA 5/10/20 and
// BOLL 20 on the candle pane, MACD 12/26/9 in a pane below with the height share that bench
// gives it (0.14), slots 6 px wide (5 px candles, 1 px gap). Each data-in is a symbol switch
// to a new seeded walk; the time runs from the switch until the library's draws are on the
// canvases (rasterised: a pixel read back forces it), and, for reference, until the next frame.
/* global klinecharts, benchFrames */
'use strict';

const WIDTH = 1440;
const HEIGHT = 900;
const MACD_SHARE = 0.14;
const SLOT = 6;

// The same shape as the C++ bench's walk(): 2000 to start, normal steps of 1.5, high and low
// half a point beyond the body, one-minute bars.
function walk(n, seed) {
  let s = seed >>> 0;
  const uniform = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const normal = () => Math.sqrt(-2 * Math.log(1 - uniform())) * Math.cos(2 * Math.PI * uniform());
  const out = new Array(n);
  let price = 2000;
  for (let i = 0; i < n; ++i) {
    const open = price;
    const close = price + normal() * 1.5;
    out[i] = {
      timestamp: (1600000000 + i * 60) * 1000,
      open,
      high: Math.max(open, close) + 0.5,
      low: Math.min(open, close) - 0.5,
      close,
      volume: 1000,
    };
    price = close;
  }
  return out;
}

const loader = { next: [] };
let chart = null;

function setup() {
  const dom = document.getElementById('chart');
  dom.style.width = WIDTH + 'px';
  dom.style.height = HEIGHT + 'px';
  chart = klinecharts.init(dom);
  chart.setBarSpace(SLOT);
  chart.createIndicator({ name: 'MA', calcParams: [5, 10, 20], paneId: 'candle_pane' }, true);
  chart.createIndicator({ name: 'BOLL', calcParams: [20, 2], paneId: 'candle_pane' }, true);
  chart.createIndicator({ name: 'MACD', calcParams: [12, 26, 9], paneId: 'macd_pane' });
  chart.setPaneOptions({ id: 'macd_pane', height: Math.round(MACD_SHARE * (HEIGHT - 0.3)) });
  chart.setPeriod({ type: 'minute', span: 1 });
  chart.setDataLoader({ getBars: ({ callback }) => callback(loader.next, false) });
}

function canvases() {
  return Array.from(document.querySelectorAll('#chart canvas'));
}

function nextFrame() {
  return new Promise((resolve) => benchFrames.raw(resolve));
}

async function settle() {
  do await nextFrame();
  while (benchFrames.pending() > 0);
}

function indicator(name) {
  const found = chart.getIndicators({ name });
  return found.length ? found[0] : null;
}

function calculated(data) {
  return ['MA', 'BOLL', 'MACD'].every((name) => {
    const ind = indicator(name);
    return ind && ind.result && ind.result.length === data.length;
  });
}

// One symbol switch to `data`: resolves with the time to the drawn canvases and to the frame
// after them.
function dataIn(data, ticker) {
  return new Promise((resolve) => {
    let t0 = 0;
    benchFrames.onIdle = () => {
      if (chart.getDataList() !== data || !calculated(data)) return;
      benchFrames.onIdle = null;
      for (const c of canvases()) c.getContext('2d').getImageData(0, 0, 1, 1);
      const drawn = performance.now() - t0;
      benchFrames.raw(() => resolve({ drawn, frame: performance.now() - t0 }));
    };
    loader.next = data;
    t0 = performance.now();
    chart.setSymbol({ ticker });
  });
}

// Share of a pane's canvases that is painted (alpha above zero).
function painted(paneId) {
  const root = chart.getDom(paneId, 'main');
  let inked = 0;
  let total = 0;
  for (const c of root.querySelectorAll('canvas')) {
    const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    for (let i = 3; i < px.length; i += 4) if (px[i] !== 0) ++inked;
    total += px.length / 4;
  }
  return total ? inked / total : 0;
}

// The newest bar as the library holds it, checked against the data handed in.
function check(data) {
  const fail = (what) => {
    throw new Error(what);
  };
  const n = data.length;
  const list = chart.getDataList();
  if (list.length !== n || list[n - 1].close !== data[n - 1].close) fail(`the chart holds ${list.length} bars, not the ${n} handed in`);
  let mean = 0;
  for (let i = n - 20; i < n; ++i) mean += data[i].close;
  mean /= 20;
  const near = (a, b) => Math.abs(a - b) <= 1e-9 * Math.abs(b);
  const ma = indicator('MA').result[n - 1];
  const boll = indicator('BOLL').result[n - 1];
  const macd = indicator('MACD').result[n - 1];
  if (![ma.ma1, ma.ma2, ma.ma3].every(Number.isFinite) || !near(ma.ma3, mean)) fail(`MA of the newest bar: ${JSON.stringify(ma)}, MA20 should be ${mean}`);
  if (![boll.up, boll.mid, boll.dn].every(Number.isFinite) || !near(boll.mid, mean) || !(boll.up > boll.dn)) fail(`BOLL of the newest bar: ${JSON.stringify(boll)}`);
  if (![macd.dif, macd.dea, macd.macd].every(Number.isFinite)) fail(`MACD of the newest bar: ${JSON.stringify(macd)}`);
  const candleInk = painted('candle_pane');
  const macdInk = painted('macd_pane');
  if (candleInk < 0.005 || macdInk < 0.005) fail(`blank panes: ${(candleInk * 100).toFixed(2)} % and ${(macdInk * 100).toFixed(2)} % painted`);
  const pane = chart.getSize('macd_pane');
  return { macd: macd.macd, bollMid: boll.mid, candleInk, macdInk, macdPaneHeight: pane ? pane.height : null };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// First data-in (cold), `warmup` more not counted, then `rounds` timed ones; each data set is
// built, and the heap collected where the page may, before its clock starts.
window.runBench = async function (n, warmup, rounds) {
  if (document.visibilityState !== 'visible') throw new Error(`the page is ${document.visibilityState}`);
  setup();
  await settle();
  const runs = [];
  let first = null;
  let checked = null;
  for (let r = 0; r < 1 + warmup + rounds; ++r) {
    const data = walk(n, 1000 + r);
    if (typeof gc === 'function') gc();
    await settle();
    const t = await dataIn(data, `S${r}`);
    await settle();
    checked = check(data);
    if (r === 0) first = t;
    else if (r > warmup) runs.push(t);
  }
  return {
    visibility: document.visibilityState,
    version: klinecharts.version(),
    first,
    drawn: median(runs.map((t) => t.drawn)),
    frame: median(runs.map((t) => t.frame)),
    runs: runs.map((t) => +t.drawn.toFixed(2)),
    checked,
  };
};
