await window.__studioSave();
const b=await wait(()=>[...document.querySelectorAll('button')].find(e=>e.textContent==='Continue editing'),'the import report');b.click();await new Promise(z=>setTimeout(z,300));
const row=document.querySelector('.lucide-file-text').closest('[data-layer-id]');
row.click();await new Promise(z=>setTimeout(z,200));
await window.__studioCommand('fit-selection');await new Promise(z=>setTimeout(z,900));
const id=row.getAttribute('data-layer-id');
const spec=[...document.querySelectorAll('[data-spec-page]')].find(e=>e.getAttribute('data-spec-page')===id);
let point=[];if(spec){const r=spec.getBoundingClientRect();point=[r.left+r.width/2,r.top+r.height/3];}return {painted:document.querySelectorAll('[data-spec-page]').length,point};
