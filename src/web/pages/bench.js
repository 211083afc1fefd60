// The bench page: status tiles, the 36 positions, the trend of one quantity, the lifetime
// table with its forecasts and the recent events. The status comes pushed (Server-Sent
// Events); positions, events and the trend are read when the status says they changed.
"use strict";

const key = new URLSearchParams(location.search).get("key");
function apiUrl(path, params) {
  const q = new URLSearchParams(params || {});
  if (key) q.set("key", key);
  const s = q.toString();
  return s ? path + "?" + s : path;
}
async function getJson(path, params) {
  // A read that hangs (a connection the browser holds for a station gone quiet) is given up,
  // so the next status reads again instead of waiting behind it for good.
  const r = await fetch(apiUrl(path, params), { cache: "no-store", signal: AbortSignal.timeout(10000) });
  if (!r.ok) throw new Error(path + ": " + r.status);
  return r.json();
}
const $ = (id) => document.getElementById(id);
const grouped = (n) => (n === null || n === undefined) ? "–" :
  Math.round(n).toString().replace(/\B(?=(\d{3})+(?!\d))/g, " ");
const decimal = (n, digits) => (n === null || n === undefined || !isFinite(n)) ? "–" :
  n.toFixed(digits).replace(".", ",");

const QUANTITIES = {
  vf_ende: "VF Ende [mV]", vf_anfang: "VF Anfang [mV]", rth_a: "Rth A [K/W]", rth_b: "Rth B [K/W]",
  temp_max_a: "Temp. max A [°C]", temp_min_a: "Temp. min A [°C]", delta_tvm: "Delta tVM [K]",
  tvm_ende: "tVM Ende [°C]", vg: "VGate [mV]", ig: "IGate [µA]", durchfluss_bauteil: "Durchfluss [l/min]",
};
const COLOURS = ["#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b", "#e377c2",
  "#7f7f7f", "#bcbd22", "#17becf"];

let status = null;
let lastEventId = 0;
let positionsAt = 0;
let positionsBusy = false;
let trendRecordsAt = -1;
let trendBusy = false;
let plot = null;

function renderStatus(s) {
  status = s;
  $("station").textContent = "PRX412 – " + s.station;
  document.title = "PRX412 – " + s.station;
  const conn = $("connection");
  conn.textContent = s.link_up ? "Steuerung verbunden" : "Keine Verbindung";
  conn.className = "badge" + (s.link_up ? "" : " off");
  $("plant-status").textContent = s.status_text || s.plant_status.text;
  $("tile-plant").className = "tile plant-" + s.plant_status.code;
  $("operating-mode").textContent = s.operating_mode.text;
  const order = s.order;
  $("test-number").textContent = order ? order.test_number : "Kein Versuch";
  $("device-type").textContent = order ? order.device_type : "";
  $("cycles").textContent = grouped(order ? order.cycles : s.controller.cycles);
  $("total-cycles").textContent = order ? "von " + grouped(order.total_cycles) : "";
  $("records").textContent = grouped(order ? order.records : s.controller.records);
  $("error").textContent = s.error.text || "–";
  $("tile-error").className = "tile" + (s.error.text ? " active" : "");
  // A read that fails or was given up is tried again with a later status.
  if (s.last_event_id > lastEventId) loadEvents().catch(() => {});
  if (Date.now() - positionsAt > 2000) loadPositions().catch(() => {});
  const records = order ? order.records : 0;
  if (records !== trendRecordsAt && !trendBusy) loadTrend();
}

let eventsBusy = false;
async function loadEvents() {
  // One read at a time: two status events close together would read the same events twice.
  if (eventsBusy) return;
  eventsBusy = true;
  let e;
  try {
    e = await getJson("/api/events", { since: lastEventId });
  } catch (error) {
    // A read that failed (the station busy or restarting) is tried again with the next status.
    return;
  } finally {
    eventsBusy = false;
  }
  const list = $("events");
  for (const ev of e.events) {
    if (ev.id <= lastEventId) continue;
    const li = document.createElement("li");
    li.dataset.id = ev.id;
    const t = document.createElement("span");
    t.className = "time";
    t.textContent = ev.time.replace("T", " ");
    li.append(t, document.createTextNode(ev.text));
    list.prepend(li);
  }
  while (list.children.length > 200) list.lastChild.remove();
  lastEventId = Math.max(lastEventId, e.last_id);
  if (status && status.last_event_id > lastEventId) loadEvents().catch(() => {});
}

function cellClass(p) {
  if (p.life_state && p.life_state !== "empty") return p.life_state;
  return p.occupied ? "occupied" : "empty";
}

async function loadPositions() {
  if (positionsBusy) return;
  positionsBusy = true;
  positionsAt = Date.now();
  try {
    const data = await getJson("/api/positions");
    const grid = $("grid");
    if (grid.children.length !== data.positions.length) {
      grid.textContent = "";
      for (const p of data.positions) {
        const cell = document.createElement("div");
        cell.innerHTML = '<div class="no"></div><div class="val"></div>';
        grid.append(cell);
      }
    }
    data.positions.forEach((p, i) => {
      const cell = grid.children[i];
      cell.className = "cell " + cellClass(p);
      cell.dataset.position = p.position;
      cell.dataset.state = cellClass(p);
      cell.title = p.state || "";
      cell.querySelector(".no").textContent = p.position;
      cell.querySelector(".val").textContent = p.occupied ? decimal(p.live.vf_ende, 0) + " mV" : "";
    });
    renderLifetime(data);
    if (data.lifetime) loadWeibull().catch(() => {});
  } finally {
    positionsBusy = false;
  }
}

function renderLifetime(data) {
  const body = document.querySelector("#lifetime tbody");
  body.textContent = "";
  for (const p of data.positions) {
    if (!p.life_state || p.life_state === "empty") continue;
    const tr = document.createElement("tr");
    tr.dataset.position = p.position;
    const eol = p.end_of_life;
    const cells = [p.position, decimal(p.rise_pct.vf, 2), decimal(p.rise_pct.rth, 2),
      p.state, eol ? eol.criterion : "", p.forecast ? p.forecast.text : "–"];
    cells.forEach((text, i) => {
      const td = document.createElement("td");
      td.textContent = text;
      if (i === 3 && eol) td.className = "failed";
      if (i === 5) td.className = "forecast";
      tr.append(td);
    });
    body.append(tr);
  }
}

async function loadWeibull() {
  const w = await getJson("/api/weibull");
  $("weibull").textContent = w.valid ? w.texts.join("  ·  ") +
    "  ·  B10 = " + grouped(w.b10.value) + " Zyklen" : (w.reason || "–");
}

async function loadTrend() {
  trendBusy = true;
  const quantity = $("quantity").value || "vf_ende";
  try {
    const records = status && status.order ? status.order.records : 0;
    const t = await getJson("/api/trend", { quantity: quantity, points: 2000 });
    trendRecordsAt = records;
    drawTrend(t);
  } catch (e) {
    $("trend-info").textContent = String(e);
  } finally {
    trendBusy = false;
  }
}

function drawTrend(t) {
  const host = $("trend");
  const tables = t.series.map((s) => [s.cycles, s.values]);
  let points = 0;
  let records = 0;
  for (const s of t.series) { points += s.cycles.length; records += s.records; }
  host.dataset.points = points;
  host.dataset.records = records;
  host.dataset.series = t.series.length;
  host.dataset.maxSeriesPoints = Math.max(0, ...t.series.map((s) => s.cycles.length));
  $("trend-info").textContent = t.series.length + " Positionen, " + grouped(points) +
    " Punkte aus " + grouped(records) + " Datensätzen";
  const data = tables.length ? uPlot.join(tables) : [[]];
  const series = [{ label: "Zyklus" }].concat(t.series.map((s, i) => ({
    label: "P" + s.position, stroke: COLOURS[i % COLOURS.length], width: 1, spanGaps: true,
    points: { show: false },
  })));
  const width = Math.max(300, host.clientWidth - 4);
  if (plot && plot.series.length === series.length) {
    plot.setData(data);
    return;
  }
  if (plot) plot.destroy();
  plot = new uPlot({
    width: width, height: 300, series: series,
    scales: { x: { time: false } },
    axes: [{ label: "Zyklus" }, { label: QUANTITIES[t.quantity] || t.quantity }],
    legend: { show: t.series.length <= 12 },
  }, data, host);
}

function setupQuantities() {
  const select = $("quantity");
  for (const [name, label] of Object.entries(QUANTITIES)) {
    const o = document.createElement("option");
    o.value = name;
    o.textContent = label;
    select.append(o);
  }
  select.addEventListener("change", () => { if (plot) { plot.destroy(); plot = null; } loadTrend(); });
}

function connect() {
  const source = new EventSource(apiUrl("/api/stream"));
  source.addEventListener("status", (e) => renderStatus(JSON.parse(e.data)));
  source.onerror = () => {
    $("connection").textContent = "Station nicht erreichbar";
    $("connection").className = "badge off";
  };
}

if (key) $("lab-link").href = apiUrl("/lab");
setupQuantities();
connect();
