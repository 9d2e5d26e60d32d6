// Player counts per score, as a Fenwick tree kept in the database: the number of players above
// a score is the sum of at most log2(range) rows, found through the primary key, however many
// players there are. Node i covers the scores whose index lies in (i - lowbit(i), i]; a higher
// score has a lower index, so "players above v" is a prefix sum.

function indexOf(bounds, value) {
  return bounds.max - value + 1;
}

// The nodes to change when one player is added at index i (the tree has size n).
function updatePath(i, n) {
  const out = [];
  for (; i <= n; i += i & -i) out.push(i);
  return out;
}

// The nodes whose sum is the prefix up to index i.
function queryPath(i) {
  const out = [];
  for (; i > 0; i -= i & -i) out.push(i);
  return out;
}

// The changes of moving a player from one score to another (either may be null), merged by
// node and sorted, so that concurrent writers lock the rows in the same order.
function moveDeltas(bounds, from, to) {
  const n = bounds.max - bounds.min + 1;
  const d = new Map();
  if (from !== null) for (const i of updatePath(indexOf(bounds, from), n)) d.set(i, (d.get(i) || 0) - 1);
  if (to !== null) for (const i of updatePath(indexOf(bounds, to), n)) d.set(i, (d.get(i) || 0) + 1);
  return [...d.entries()].filter(([, v]) => v !== 0).sort((a, b) => a[0] - b[0]);
}

// The nodes to sum for the players strictly above a score.
function aboveNodes(bounds, value) {
  return queryPath(indexOf(bounds, value) - 1);
}

module.exports = { indexOf, updatePath, queryPath, moveDeltas, aboveNodes };
