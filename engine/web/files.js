// The page's files behave as a desktop's (emscripten's --pre-js, before page.js; the web build's
// storage tests run with it too).
//
// Emscripten's in-memory file system finds a file by name through a table of its own, beside
// each folder's listing. A rename over an existing file (every atomic save) leaves the replaced
// file in that table, behind the new one: once the new one is removed (a round that ended), the
// old one is found again by name (stat, open) though the listing no longer has it, and the game
// would resume a round long over. The rename here takes the replaced file out of the table too.

/* global Module, FS */

Module.dolveFixFiles = function () {
  'use strict';
  if (FS.rename.dolveFixed) return;
  var rename = FS.rename;
  var fixed = function (from, to) {
    var moved = null, replaced = null;
    try {
      moved = FS.lookupPath(from).node;
      replaced = FS.lookupPath(to).node;
    } catch (e) {
      // nothing stands at the new name (or the rename fails below, as it should)
    }
    rename(from, to);
    if (replaced && replaced !== moved) FS.hashRemoveNode(replaced);
  };
  fixed.dolveFixed = true;
  FS.rename = fixed;
};

Module.preRun = Module.preRun || [];
Module.preRun.push(function () { Module.dolveFixFiles(); });
