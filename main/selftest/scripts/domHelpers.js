const names=(root)=>[...root.querySelectorAll('button,[role=tab],[role=menuitem]')]
.map(e=>{const a=e.getAttribute('aria-label');return (a?a:(e.textContent||'')).trim();}).filter(n=>n.length>0),
find=(name,root=document)=>[...root.querySelectorAll('button,[role=tab],[role=menuitem]')]
.find(e=>{const a=e.getAttribute('aria-label');return (a?a:(e.textContent||'')).trim()===name;}),
click=(name,root=document)=>{const e=find(name,root);
if(!e)throw new Error('No control '+name+': '+names(root).slice(0,120).join(' | '));
if(e.disabled)throw new Error('Disabled control '+name);e.click();return true;},
pick=(label,value)=>{const e=[...document.querySelectorAll('[aria-label]')]
.find(x=>x.getAttribute('aria-label')===label);if(!e)throw new Error('No field '+label);
Object.getOwnPropertyDescriptor(e.constructor.prototype,'value').set.call(e,value);
e.dispatchEvent(new Event(e.tagName==='SELECT'?'change':'input',{bubbles:true}));return true;},
wait=async(test,what,ms=8000)=>{const end=performance.now()+ms;for(;;){const r=await test();if(r)return r;
if(performance.now()>=end)throw new Error('Timed out: '+what+' / '+status()+' / '+
(document.body?document.body.innerText:'').slice(0,300));await new Promise(z=>setTimeout(z,25));}},
status=()=>[...document.querySelectorAll('[role=status],[role=alert]')].map(e=>e.textContent).join(' | ');
