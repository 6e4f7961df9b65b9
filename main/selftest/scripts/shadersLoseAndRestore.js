const gl=window.__zorlaGl;if(!gl)throw new Error('The page made no WebGL context for the shader');
const ext=gl.getExtension('WEBGL_lose_context');if(!ext)throw new Error('No WEBGL_lose_context');
const before=raster();await wait(()=>before,'before',8000);
ext.loseContext();await wait(()=>gl.isContextLost(),'lost',8000);
await wait(()=>!raster(),'fallback painted after loss',4000);const lost=!raster();
ext.restoreContext();await wait(()=>!gl.isContextLost(),'restored',5000);
await wait(raster,'shader back after restore',5000);return {lost,same:raster()===before};
