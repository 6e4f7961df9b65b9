row('accept-rect').click();
(await wait(()=>button('Fill 1 color picker'),'the fill row')).click();
(await wait(()=>button('Save as color style'),'the save button under recent colors')).click();
const name=await wait(()=>{const f=document.activeElement;
return f&&f.getAttribute('aria-label')==='Style name'?f:null;},'the name field');
name.select();return true;
