await wait(()=>document.querySelectorAll('#zorla-design-canvas [data-node-id]').length>50,'the page opens');
const c=document.querySelector('#zorla-design-canvas');const pans=[];
for(let i=0;i<180;i++){const t=performance.now();const r=c.getBoundingClientRect();
c.dispatchEvent(new WheelEvent('wheel',{deltaY:i%60<30?12:-12,clientX:r.left+400,clientY:r.top+300,bubbles:true,cancelable:true}));await new Promise(z=>requestAnimationFrame(z));pans.push(performance.now()-t);}await new Promise(z=>setTimeout(z,2500));window.__openLag.on=false;pans.sort((a,b)=>a-b);
const gaps=window.__openLag.gaps;const stalls=gaps.filter(g=>g>50);
return {biggest:Math.round(Math.max(0,...gaps)),total:Math.round(stalls.reduce((a,b)=>a+b,0)),count:stalls.length,panP95:Math.round(pans[171]),layers:c.querySelectorAll('[data-node-id]').length,elements:c.querySelectorAll('*').length};
