// SPDX-License-Identifier: MIT
// The tables of the hall of fame: fetched as JSON, every name put in as
// text (never as markup), each entry's demo played by the browser build.
'use strict';

const params = new URLSearchParams(location.search);
let speed = Number(params.get('speed')) || 3;
const day = params.get('day') || '';

function cell(row, text) {
  const td = document.createElement('td');
  td.textContent = text;
  row.appendChild(td);
  return td;
}

async function show(level) {
  speed = level;
  for (const b of document.querySelectorAll('#speeds button'))
    b.setAttribute('aria-pressed', String(Number(b.dataset.speed) === level));
  document.getElementById('title').textContent =
    (day ? 'Challenge of ' + day + ', speed ' : 'Speed ') + level;
  const status = document.getElementById('status');
  const body = document.querySelector('#table tbody');
  body.replaceChildren();
  const query = new URLSearchParams({speed: String(level)});
  if (day) query.set('day', day);
  const answer = await fetch('/api/tables?' + query);
  const table = await answer.json();
  if (!answer.ok) {
    status.textContent = table.error || 'The table cannot be shown now.';
    return;
  }
  status.textContent = table.entries.length ? '' : 'No proven score at this speed yet.';
  for (const e of table.entries) {
    const row = document.createElement('tr');
    cell(row, String(e.rank));
    cell(row, e.name || '(no name)');
    cell(row, String(e.score));
    cell(row, e.date);
    const link = document.createElement('a');
    link.href = '/play/index.html?demo=' + encodeURIComponent(e.demo);
    link.textContent = 'watch';
    link.setAttribute('aria-label', 'watch the run of ' + (e.name || 'no name') + ', ' + e.score);
    cell(row, '').appendChild(link);
    body.appendChild(row);
  }
}

async function challenge() {
  const answer = await fetch('/api/challenge');
  if (!answer.ok) return;
  const c = await answer.json();
  const p = document.getElementById('challenge');
  p.textContent = 'Today\'s challenge (' + c.day + '): play ';
  const command = document.createElement('code');
  command.textContent = c.command;
  p.appendChild(command);
  p.appendChild(document.createTextNode(' and the run goes into '));
  const link = document.createElement('a');
  link.href = '?day=' + encodeURIComponent(c.day) + '&speed=' + speed;
  link.textContent = 'the table of the day';
  p.appendChild(link);
  p.appendChild(document.createTextNode(' as well.'));
}

const nav = document.getElementById('speeds');
for (let level = 1; level <= 10; ++level) {
  const b = document.createElement('button');
  b.type = 'button';
  b.dataset.speed = String(level);
  b.textContent = String(level);
  b.setAttribute('aria-label', 'speed ' + level);
  b.addEventListener('click', () => show(level));
  nav.appendChild(b);
}
show(speed);
challenge();
