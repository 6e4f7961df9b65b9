document.querySelector('[data-layer-id="accept-rect"]').click();
await new Promise(z=>setTimeout(z,120));
await window.__studioCommand('export');
await wait(()=>document.querySelector('[role=dialog]'),'export dialog');
pick('Export file format','png');await new Promise(z=>setTimeout(z,120));
const d=[...document.querySelectorAll('[role=dialog] details')].find(e=>/preview/i.test(e.querySelector('summary')?.textContent||''));if(d)d.open=true;
const i=await wait(()=>{const e=document.querySelector('.export-preview img');return e&&e.src&&e;},'export preview');
await i.decode();const r=i.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];
