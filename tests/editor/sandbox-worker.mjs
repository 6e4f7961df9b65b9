// The page's sandbox worker script (editor/sandbox/worker.js) run in a
// fresh node context standing in for a dedicated worker: the context starts
// with working network globals, so a test sees what the script's stubs do
// to them. Messages cross as structured clones, asynchronously, as between
// a page and its worker.
import vm from 'node:vm';
import { readFileSync } from 'node:fs';

const source = readFileSync(new URL('../../editor/sandbox/worker.js', import.meta.url), 'utf8');

export function vmWorker() {
  const inside = [];
  const outside = { message: [], error: [] };
  let terminated = false;
  const deliver = (listeners, data) => setTimeout(() => {
    if (terminated) return;
    for (const listener of listeners) listener({ data: structuredClone(data) });
  }, 0);
  const context = {
    postMessage: (data) => deliver(outside.message, data),
    addEventListener: (type, listener) => { if (type === 'message') inside.push(listener); },
    setTimeout,
    // What a worker without the stubs would have: these answer.
    fetch: async () => ({ ok: true, status: 200 }),
    XMLHttpRequest: class {},
    WebSocket: class {},
    EventSource: class {},
    importScripts: () => {},
  };
  context.self = context;
  vm.createContext(context);
  vm.runInContext(source, context);
  const worker = {
    terminated: () => terminated,
    postMessage: (data) => deliver(inside, data),
    addEventListener: (type, listener) => outside[type]?.push(listener),
    terminate: () => { terminated = true; },
  };
  return worker;
}

// The package code the acceptance run's plug-in and widget groups write.
export const PLUGIN_CODE = "const sel=await zorla.readSelection();await zorla.propose({operations:[{op:'update',nodeId:sel[0].id,properties:{x:145}}]});"
  + "let reach='none';try{await fetch('/');reach='network';}catch(e){reach='refused';}await zorla.log('sandbox '+reach+' '+typeof document);";

export const COUNTER_CODE = "const input=await zorla.readParameters();const st=input.state||{};let count=Number(st.count||0);let note=typeof st.note==='string'?st.note:'';"
  + "if(input.event==='action'){if(input.action==='add')count+=1;if(input.action==='net'){try{await fetch('/');note='network reached';}catch(e){note='network refused';}}}"
  + "await zorla.propose({state:{count,note},view:{type:'stack',padding:12,gap:8,fill:'#ece6f6',children:["
  + "{type:'text',text:'Count '+count,fontSize:16,bold:true},{type:'text',text:note||'-',fontSize:12},"
  + "{type:'stack',direction:'horizontal',gap:6,children:[{type:'button',label:'Add',action:'add',grow:true},{type:'button',label:'Net',action:'net',grow:true}]}]}});";

export const counterPackage = (extra = {}) => ({
  format: 'zorla-local-widget', version: 1, id: 'local.counter', name: 'Counter', description: 'Counts things', permissions: [],
  code: COUNTER_CODE, size: { width: 240, height: 150 }, resizable: true, minSize: { width: 180, height: 120 },
  maxSize: { width: 640, height: 420 }, initialState: { count: 0 }, ...extra,
});

export const pluginPackage = (extra = {}) => ({
  format: 'zorla-local-plugin', version: 1, id: 'local.accept', name: 'Acceptance', description: 'Acceptance package',
  permissions: ['selection:read', 'document:write'], code: PLUGIN_CODE, ...extra,
});

export const bytesOf = (value) => new TextEncoder().encode(typeof value === 'string' ? value : JSON.stringify(value));
