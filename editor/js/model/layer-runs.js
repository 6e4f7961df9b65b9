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
    const layers = nodes.slice(start, start + RUN);
    const first = layers[0] !== null && typeof layers[0] === 'object' ? layers[0] : null;
    const known = first && kept.get(first);
    if (known && sameLayers(known.layers, layers)) {
      results.push(known.result);
      continue;
    }
    const result = work(layers);
    if (first) kept.set(first, { layers, result });
    results.push(result);
  }
  return results;
}

function sameLayers(kept, layers) {
  if (kept.length !== layers.length) return false;
  for (let i = 0; i < kept.length; i += 1) if (kept[i] !== layers[i]) return false;
  return true;
}
