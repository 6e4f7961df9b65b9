// A document's layers are never changed in place: an edit makes new layer
// objects and keeps the rest. So what is worked out from a run of layers
// that are all still there, in the same order, holds for as long as the
// run's first layer lives, and working it out again for a long page after
// an edit costs only the runs the edit touched.

const RUN = 256;

// `work(layers)` for each run of up to RUN layers of `nodes`, in order; a
// result is kept in `kept` (a WeakMap of the caller's own) and reused while
// its run holds the same layers.
export function perRun(kept, nodes, work) {
  const results = [];
  for (let start = 0; start < nodes.length; start += RUN) {
    const end = Math.min(nodes.length, start + RUN);
    const first = nodes[start] !== null && typeof nodes[start] === 'object' ? nodes[start] : null;
    const known = first && kept.get(first);
    if (known && holds(known.layers, nodes, start, end)) {
      results.push(known.result);
      continue;
    }
    const layers = nodes.slice(start, end);
    const result = work(layers);
    if (first) kept.set(first, { layers, result });
    results.push(result);
  }
  return results;
}

// Whether nodes[start..end) are the kept layers, in the same order. Compared
// in place: an edit leaves most runs as they were, and they cost no copy.
function holds(layers, nodes, start, end) {
  if (layers.length !== end - start) return false;
  for (let i = 0; i < layers.length; i += 1) if (layers[i] !== nodes[start + i]) return false;
  return true;
}
