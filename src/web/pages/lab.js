// The lab page: one tile per station of the lab, each read from its own station (the
// stations allow each other's pages to read them), refreshed every two seconds.
"use strict";

const key = new URLSearchParams(location.search).get("key");
const REFRESH_MS = 2000;

function withKey(url) {
  return key ? url + (url.includes("?") ? "&" : "?") + "key=" + encodeURIComponent(key) : url;
}
const grouped = (n) => (n === null || n === undefined) ? "–" :
  Math.round(n).toString().replace(/\B(?=(\d{3})+(?!\d))/g, " ");

function makeTile(base) {
  const tile = document.createElement("article");
  tile.className = "station-tile";
  tile.dataset.station = base;
  tile.innerHTML = '<h2><a class="name"></a></h2><dl>' +
    "<dt>Anlagenstatus</dt><dd class=\"plant-status\">–</dd>" +
    "<dt>Betriebsart</dt><dd class=\"operating-mode\">–</dd>" +
    "<dt>Versuch</dt><dd class=\"test-number\">–</dd>" +
    "<dt>Zyklen</dt><dd class=\"cycles\">–</dd>" +
    "<dt>Fehler</dt><dd class=\"error\">–</dd></dl>";
  const link = tile.querySelector(".name");
  link.href = withKey(base + "/");
  link.textContent = base;
  return tile;
}

async function refresh(tile) {
  const base = tile.dataset.station;
  const q = (sel) => tile.querySelector(sel);
  try {
    const r = await fetch(withKey(base + "/api/status"), { cache: "no-store" });
    if (!r.ok) throw new Error(String(r.status));
    const s = await r.json();
    tile.classList.remove("unreachable");
    tile.classList.toggle("plant-" + s.plant_status.code, true);
    for (const c of [0, 1, 2, 3]) if (c !== s.plant_status.code) tile.classList.remove("plant-" + c);
    q(".name").textContent = s.station;
    q(".plant-status").textContent = s.link_up ? s.status_text || s.plant_status.text : "Keine Verbindung";
    q(".operating-mode").textContent = s.operating_mode.text;
    q(".test-number").textContent = s.order ? s.order.test_number : "Kein Versuch";
    q(".cycles").textContent = grouped(s.order ? s.order.cycles : s.controller.cycles);
    q(".error").textContent = s.error.text || "–";
    tile.dataset.ok = "1";
  } catch (e) {
    tile.classList.add("unreachable");
    tile.dataset.ok = "0";
    q(".plant-status").textContent = "nicht erreichbar";
  }
}

async function start() {
  let stations = [];
  try {
    const r = await fetch(withKey("/api/lab"), { cache: "no-store" });
    stations = (await r.json()).stations;
  } catch (e) {
    stations = [];
  }
  const own = location.origin;
  const bases = stations.map((s) => (s.includes("://") ? s : "http://" + s).replace(/\/+$/, ""));
  if (!bases.includes(own)) bases.unshift(own);
  const host = document.getElementById("stations");
  const tiles = bases.map(makeTile);
  host.append(...tiles);
  document.getElementById("lab-summary").textContent = tiles.length + " Stationen";
  const tick = () => Promise.all(tiles.map(refresh));
  await tick();
  setInterval(tick, REFRESH_MS);
}

start();
