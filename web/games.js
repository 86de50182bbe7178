// The page's store of recorded games, the desktop's games folder in the browser's IndexedDB:
// one record per game, named as the desktop names its file (20261226-140307-250.game, from
// the game's header), written at each piece of the recording (a run's record window, the
// game's end) in a transaction the browser must put on disk before it says it is done. It
// hears the game through veltora.onRecording (web/veltora.js) and offers `veltora.games`:
//   list(): the names of the kept games, oldest first;
//   text(name): a game's recording;
//   add(text): keeps a game file from elsewhere (an upload) under the name its header gives,
//     the next free one when that is taken; refuses what is not a recorded game;
//   download(name): hands the game to the browser as a file to save;
//   bestRuns(): the runs of every kept game as the best-runs window takes them (web/main.cpp),
//     one line per run: "NAME DISTANCE ENDED SECONDS CENTRE NUMBER". Each game's runs are found
//     by replaying it once, then kept beside it (the store `runs`) until the game grows.
// The best-runs window's watch button watches the game it chose (veltora.watch).
// The buttons of #ended (web/index.html) download the game just played and upload a file.
// Opened as ?board (./web.sh --board: web/serve.py forwards /board/...), #board sends the
// game just played to it under a player's name and shows the ranks it got.
'use strict';

(function () {
  const kDatabase = 'veltora';
  const kGames = 'games';
  // A game's runs as veltora_game_runs gave them, under the game's name; written with the game
  // it was found in, and dropped in the same transaction as the game grows.
  const kRuns = 'runs';
  // The first line of a recorded game: `game VERSION START`.
  const kHeader = /^game (\d+\.\d+\.\d+\.\d+) (\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.(\d{3})[+-]\d\d:\d\d$/;
  // The largest file an upload may bring: a recorded evening is far below it.
  const kMaxUploadBytes = 16 << 20;

  let opened = null;
  function database() {
    if (!opened) {
      opened = new Promise((resolve, reject) => {
        const request = indexedDB.open(kDatabase, 2);
        request.onupgradeneeded = () => {
          for (const name of [kGames, kRuns]) {
            if (!request.result.objectStoreNames.contains(name)) {
              request.result.createObjectStore(name);
            }
          }
        };
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    }
    return opened;
  }

  // Runs `work(games, runs)` on the two stores in one transaction; resolves once the browser
  // has committed it.
  async function inGames(mode, work) {
    const db = await database();
    return new Promise((resolve, reject) => {
      const transaction = db.transaction([kGames, kRuns], mode, {durability: 'strict'});
      let result;
      Promise.resolve(work(transaction.objectStore(kGames), transaction.objectStore(kRuns)))
          .then((value) => { result = value; });
      transaction.oncomplete = () => resolve(result);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
  }

  function requested(request) {
    return new Promise((resolve, reject) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  // The name a game gets from its header line, or null when the line is not one.
  function nameOf(header) {
    const parts = kHeader.exec(header);
    return parts ? `${parts[2]}${parts[3]}${parts[4]}-${parts[5]}${parts[6]}${parts[7]}-${parts[8]}`
                 : null;
  }

  // The name itself, or the next free one after it: NAME-2.game, NAME-3.game...
  async function freeName(stem) {
    const taken = new Set(await games.list());
    for (let n = 1; ; ++n) {
      const name = `${stem}${n === 1 ? '' : `-${n}`}.game`;
      if (!taken.has(name)) {
        return name;
      }
    }
  }

  // The game being played: its name, once its header has come, and its text so far.
  let current = null;
  // Pieces are written one after the other, in the order they came.
  let writing = Promise.resolve();
  let warned = false;

  function keep(lines) {
    writing = writing.then(async () => {
      if (!current) {
        const stem = nameOf(lines.slice(0, lines.indexOf('\n')));
        if (!stem) {
          return;
        }
        current = {name: await freeName(stem), text: ''};
      }
      current.text += lines;
      const {name, text} = current;
      await inGames('readwrite', (store, runs) => {
        store.put(text, name);
        runs.delete(name);
      });
    }).catch((error) => {
      // A browser that keeps nothing (private mode, a full disk): the game plays on.
      if (!warned) {
        warned = true;
        console.warn('VELTORA cannot keep runs:', error);
      }
    });
    return writing;
  }

  const games = {
    async list() {
      return (await inGames('readonly', (store) => requested(store.getAllKeys()))).sort();
    },
    async text(name) {
      return inGames('readonly', (store) => requested(store.get(String(name))));
    },
    async add(text) {
      text = String(text);
      const stem = text.length <= kMaxUploadBytes ? nameOf(text.slice(0, text.indexOf('\n'))) : null;
      if (!stem || !text.endsWith('\n')) {
        throw new Error('not a recorded game');
      }
      const name = await freeName(stem);
      await inGames('readwrite', (store) => store.add(text, name));
      return name;
    },
    async download(name) {
      const text = await games.text(name);
      if (typeof text !== 'string') {
        return false;
      }
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 0);
      return true;
    },
    async bestRuns() {
      await writing;
      const [names, known] = await inGames('readonly', (store, runs) => Promise.all(
          [requested(store.getAllKeys()), requested(runs.getAllKeys())]));
      const listed = new Set(known);
      let finder = null;
      let lines = '';
      for (const name of names.sort()) {
        let answer = listed.has(name)
            ? await inGames('readonly', (_, runs) => requested(runs.get(name))) : null;
        if (typeof answer !== 'string') {
          const text = await games.text(name);
          finder = finder || await window.veltora.runFinder();
          answer = finder(text);
          // Kept only while the game is still the one it was found in.
          await inGames('readwrite', (store, runs) => requested(store.get(name)).then((now) => {
            if (now === text) {
              runs.put(answer, name);
            }
          }));
        }
        const [verdict, ...runLines] = answer.split('\n').filter((line) => line !== '');
        if (verdict !== 'ok') {
          console.warn(`VELTORA: ${name} is skipped: ${String(verdict).replace(/^skip /, '')}`);
          continue;
        }
        for (const run of runLines) {
          lines += `${name} ${run}\n`;
        }
      }
      return lines;
    },
    // The game being played or last played, and the writes of it still under way.
    current: () => (current ? current.name : null),
    written: () => writing,
  };

  window.veltora.games = games;
  window.veltora.onRecording = (lines) => keep(lines);
  window.veltora.bestRuns = () => games.bestRuns();
  window.veltora.onWatch = async (name) => {
    const text = await games.text(name);
    if (typeof text === 'string') {
      await window.veltora.watch(text);
    }
  };

  // A new game is a new record.
  document.getElementById('play-again').addEventListener('click', () => { current = null; }, true);
  document.getElementById('download-game').addEventListener('click', async () => {
    await writing;
    if (current) {
      await games.download(current.name);
    }
  });
  // A name as the board takes it: 1 to 16 characters, none a control or format character.
  function nameProblem(name) {
    const length = [...name].length;
    if (length < 1 || length > 16) {
      return '名前は1～16文字にしてください。';
    }
    return /[\p{Cc}\p{Cf}]/u.test(name) ? '名前に使えない文字があります。' : null;
  }

  const boardForm = document.getElementById('board');
  const boardName = document.getElementById('board-name');
  const boardRanks = document.getElementById('board-ranks');
  const boardMessage = document.getElementById('board-message');
  // ./web.sh --board prints the page's address as ?board; a plain static host has no /board/,
  // and the page asks it nothing. The address says so, not the page's file: the service worker
  // gives one kept index.html whatever the query, and whichever server it was kept from.
  boardForm.hidden = !new URLSearchParams(location.search).has('board');
  document.getElementById('play-again').addEventListener('click', () => {
    boardRanks.replaceChildren();
    boardMessage.textContent = '';
    document.getElementById('send-game').disabled = false;
  });
  boardForm.addEventListener('submit', async (event) => {
    event.preventDefault();
    const send = document.getElementById('send-game');
    const name = boardName.value;
    boardRanks.replaceChildren();
    boardMessage.textContent = nameProblem(name) || '';
    if (boardMessage.textContent) {
      return;
    }
    await writing;
    const text = current ? await games.text(current.name) : null;
    if (typeof text !== 'string') {
      return;
    }
    send.disabled = true;
    let entry = null;
    let reason = null;
    try {
      const answer = await fetch(`board/games?name=${encodeURIComponent(name)}`,
                                 {method: 'POST', body: text, cache: 'no-store'});
      const body = await answer.json().catch(() => ({}));
      if (answer.ok && Array.isArray(body.runs)) {
        entry = body;
      } else {
        reason = typeof body.error === 'string' ? body.error : `HTTP ${answer.status}`;
      }
    } catch (error) {
      reason = error.message;
    }
    if (!entry) {
      boardMessage.textContent = `ランキングに送れませんでした（${reason}）。`;
      send.disabled = false;
      return;
    }
    for (const run of entry.runs) {
      const item = document.createElement('li');
      item.textContent = `${run.number}: ${run.distance} m ${run.centre ? '（中央）' : ''}${run.rank}位`;
      boardRanks.append(item);
    }
    if (entry.name !== name) {
      boardMessage.textContent = `このゲームは${entry.name}さんの記録として登録済みです。`;
    }
  });
  document.getElementById('upload-game').addEventListener('change', async (event) => {
    const [file] = event.target.files;
    event.target.value = '';
    if (!file) {
      return;
    }
    try {
      await games.add(file.size <= kMaxUploadBytes ? await file.text() : '');
    } catch (error) {
      console.warn(`VELTORA: ${file.name}:`, error.message);
    }
  });
})();
