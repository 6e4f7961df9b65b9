const framesBefore=document.querySelectorAll('[data-guest-frame]').length;window.__probe=[];
window.addEventListener('message',e=>{const d=e.data;if(d&&d.zorla==='probe')window.__probe.push([e.origin,d.origin,d.fetch]);});click('Run code');
await wait(()=>document.querySelector('[data-guest-frame]')&&window.__probe.length>0,'guest ran');
const f=document.querySelector('[data-guest-frame]');
return {framesBefore,probe:window.__probe[0],sandbox:f?f.getAttribute('sandbox'):null};
