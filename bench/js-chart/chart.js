// The k-line chart library with its own MA, BOLL and MACD: the data goes in through its data
// loader on a symbol switch, and it computes the indicators itself.
/* global klinecharts, WIDTH, HEIGHT, MACD_HEIGHT, SLOT, mean, near, inked, runBench */
'use strict';

const loader = { next: [] };
let chart = null;

function indicator(name) {
  const found = chart.getIndicators({ name });
  return found.length ? found[0] : null;
}

const partner = {
  name: 'KLineChart',
  version: klinecharts.version(),
  setup(dom) {
    chart = klinecharts.init(dom);
    chart.setBarSpace(SLOT);
    chart.createIndicator({ name: 'MA', calcParams: [5, 10, 20], paneId: 'candle_pane' }, true);
    chart.createIndicator({ name: 'BOLL', calcParams: [20, 2], paneId: 'candle_pane' }, true);
    chart.createIndicator({ name: 'MACD', calcParams: [12, 26, 9], paneId: 'macd_pane' });
    chart.setPaneOptions({ id: 'macd_pane', height: MACD_HEIGHT });
    chart.setPeriod({ type: 'minute', span: 1 });
    chart.setDataLoader({ getBars: ({ callback }) => callback(loader.next, false) });
  },
  // The library takes milliseconds.
  prepare(data) {
    for (const bar of data) bar.timestamp = bar.time * 1000;
    return data;
  },
  dataIn(data, ticker) {
    loader.next = data;
    chart.setSymbol({ ticker });
  },
  holds(data) {
    return (
      chart.getDataList() === data &&
      ['MA', 'BOLL', 'MACD'].every((name) => {
        const ind = indicator(name);
        return ind && ind.result && ind.result.length === data.length;
      })
    );
  },
  check(data) {
    const fail = (what) => {
      throw new Error(what);
    };
    const n = data.length;
    const list = chart.getDataList();
    if (list.length !== n || list[n - 1].close !== data[n - 1].close) fail(`the chart holds ${list.length} bars, not the ${n} handed in`);
    const ma20 = mean(data.slice(n - 20).map((b) => b.close));
    const ma = indicator('MA').result[n - 1];
    const boll = indicator('BOLL').result[n - 1];
    const macd = indicator('MACD').result[n - 1];
    if (![ma.ma1, ma.ma2, ma.ma3].every(Number.isFinite) || !near(ma.ma3, ma20)) fail(`MA of the newest bar: ${JSON.stringify(ma)}, MA20 should be ${ma20}`);
    if (![boll.up, boll.mid, boll.dn].every(Number.isFinite) || !near(boll.mid, ma20) || !(boll.up > boll.dn)) fail(`BOLL of the newest bar: ${JSON.stringify(boll)}`);
    if (![macd.dif, macd.dea, macd.macd].every(Number.isFinite)) fail(`MACD of the newest bar: ${JSON.stringify(macd)}`);
    const candleInk = inked(chart.getDom('candle_pane', 'main').querySelectorAll('canvas'));
    const macdInk = inked(chart.getDom('macd_pane', 'main').querySelectorAll('canvas'));
    if (candleInk < 0.005 || macdInk < 0.005) fail(`blank panes: ${(candleInk * 100).toFixed(2)} % and ${(macdInk * 100).toFixed(2)} % painted`);
    const pane = chart.getSize('macd_pane');
    return { macd: macd.macd, bollMid: boll.mid, candleInk, macdInk, macdPaneHeight: pane ? pane.height : null };
  },
};

window.runPartner = (n, warmup, rounds) => runBench(partner, n, warmup, rounds);
