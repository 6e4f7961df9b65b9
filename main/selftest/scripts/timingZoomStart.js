const c=document.querySelector('#zorla-design-canvas');const r=c.getBoundingClientRect();
window.__wheel=[];c.addEventListener('wheel',e=>window.__wheel.push([e.deltaY,e.wheelDeltaY,e.metaKey||e.ctrlKey,e.deltaMode]));
window.__gaps=[];window.__gapsOn=true;let last=performance.now();
const loop=t=>{const now=performance.now();window.__gaps.push(now-last);last=now;
if(window.__gapsOn)requestAnimationFrame(loop);};requestAnimationFrame(loop);
return [r.left+r.width/2,r.top+r.height/2,window.__zoomNow=null];
